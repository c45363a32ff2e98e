// The dial string and the modem commands built from the user's settings and
// an entry's number: whatever passes the checks is one command line.
#include "core/dialer/dialstring.h"
#include "fuzz/fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qel::fuzz::Input input(data, size);
    const QString ownArea = input.nextText();
    const QString outsideLine = input.nextText();
    const QString area = input.nextText();
    const QString exchange = input.nextText();
    const QString line = input.nextText();
    const QString init = input.nextText();
    const QString hangUp = input.nextText();

    // The next two checks come before any test of the characters, so they hold for every input:
    // with all the texts empty, the dial string must still start with "," and end with "-".
    const QString dial = qel::buildDialString(ownArea, outsideLine, area, exchange, line);
    qel::fuzz::require(dial.startsWith(outsideLine + QLatin1Char(',')), "the dial string starts with the outside line");
    qel::fuzz::require(dial.endsWith(exchange + QLatin1Char('-') + line), "the dial string ends with the number");

    if (qel::isDialable(dial) && qel::isModemCommand(init)) {
        const QByteArray command = qel::dialCommand(init, dial);
        // For example, init "ATDT" and dial "9,555-1234" must give "ATDT9,555-1234;" and a
        // carriage return.
        qel::fuzz::require(command == (init + dial).toLatin1() + ";\r", "the dial command is sent as built");
        qel::fuzz::require(command.count('\r') == 1 && command.count('\n') == 0, "the dial command is one line");
        // init may hold semicolons of its own; the one added is the closing one, so dial must
        // contain none.
        qel::fuzz::require(command.count(';') == init.count(QLatin1Char(';')) + 1,
                           "the dial string adds no command separator");
    }
    // Tested apart from the dial command, so a refused number does not keep the hang-up text from
    // being checked.
    if (qel::isModemCommand(hangUp)) {
        const QByteArray command = qel::commandLine(hangUp);
        qel::fuzz::require(command.count('\r') == 1 && command.endsWith('\r') && command.count('\n') == 0,
                           "the hang-up is one line");
    }
    return 0;
}
