// The dial string of a telephone number and the bytes sent to the modem.
#pragma once

#include <QByteArray>
#include <QString>

namespace qel {

// The outside-line prefix, a comma (a pause of the modem) and the number;
// the area code and the long-distance "1-" are left out when the entry's area
// code is the user's own, compared exactly.
QString buildDialString(const QString& ownArea, const QString& outsideLine, const QString& area,
                        const QString& exchange, const QString& line);

// True when the number the dial string dials holds a digit: the exchange and
// the line, and the area code too when it is not the user's own. The outside
// line and the long-distance "1-" are no number of the entry's.
bool hasNumberToDial(const QString& ownArea, const QString& area, const QString& exchange, const QString& line);

// True when every character is one a modem dials: digits, space, - ( ) , * #
// @ ! and the letters W, P, T, A to D in either case. Anything else, above all
// a control character or ";", could end the dial command or start another.
bool isDialable(const QString& dialString);

// True for a modem command the program may send as it stands: printable
// ASCII only, so that no line end inside it starts a command of its own.
bool isModemCommand(const QString& command);

// "ATDT" + dial string + ";" + CR: the semicolon brings the modem back to
// command mode after dialling, so the call stays on the telephone.
QByteArray dialCommand(const QString& init, const QString& dialString);
// A command followed by CR, as the hang-up is sent.
QByteArray commandLine(const QString& command);

}  // namespace qel
