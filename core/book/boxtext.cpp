/*
 * Prepares stored values for display in an entry box. multiLineBoxText copies its argument and has
 * toMultiLineBoxText rewrite the copy. The byte version repeats just the carriage-return rule,
 * since the other replaced characters lie outside ASCII.
 */
#include "core/book/boxtext.h"

namespace qel {

namespace {

bool isSeparator(char16_t c)
{
    return c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

}  // namespace

QString lineBoxText(const QString& value, int maxLength)
{
    return value.left(maxLength);
}

void toMultiLineBoxText(QString& value)
{
    // Looks for the first character to change; a value without one returns before anything is
    // allocated or assigned.
    qsizetype first = 0;
    const qsizetype n = value.size();
    const QChar* in = value.constData();
    while (first < n) {
        const char16_t c = in[first].unicode();
        if (c == '\r' || c == 0x00A0 || isSeparator(c))
            break;
        ++first;
    }
    if (first == n)
        return;
    QString shown;
    shown.reserve(n);
    shown.append(in, first);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c == '\r') {
            shown += QLatin1Char('\n');
            // The line feed of a CR LF pair is skipped, so "a\r\nb" gets one break while "a\r\rb"
            // keeps two.
            if (i + 1 < n && in[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (isSeparator(c)) {
            shown += QLatin1Char('\n');
        } else if (c == 0x00A0) {
            shown += QLatin1Char(' ');
        } else {
            shown += in[i];
        }
    }
    // Assigned only after the loop, because in points into value's own buffer.
    value = shown;
}

void appendAsciiMultiLineBoxText(std::string_view ascii, std::string& shown)
{
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] != '\r') {
            shown += ascii[i];
            continue;
        }
        shown += '\n';
        if (i + 1 < ascii.size() && ascii[i + 1] == '\n')
            ++i;
    }
}

QString multiLineBoxText(const QString& value)
{
    QString shown = value;
    toMultiLineBoxText(shown);
    return shown;
}

}  // namespace qel
