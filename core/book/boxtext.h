// What the entry boxes of the main window show for a value they are given:
// a one-line box holds at most its maximum length of characters; a
// multi-line box (the street address, the memo) keeps one kind of line
// break, the line feed. Whatever is built from the entries as shown (the
// whole-book text) uses these, so it needs no box to ask.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qel {

// A one-line box's own limit on the characters it holds.
inline constexpr int kLineBoxMaxLength = 32767;

QString lineBoxText(const QString& value, int maxLength = kLineBoxMaxLength);

// CR LF, a lone CR, and the line, paragraph and frame separators U+2028,
// U+2029, U+FDD0 and U+FDD1 become a line feed; a no-break space becomes a
// space; everything else stays.
QString multiLineBoxText(const QString& value);
// The same in place, without copying a value that needs no change.
void toMultiLineBoxText(QString& value);
// The same for ASCII text in its bytes, appended to shown: only its line
// breaks can change.
void appendAsciiMultiLineBoxText(std::string_view ascii, std::string& shown);

}  // namespace qel
