// Telephone numbers as the three phone boxes of an entry hold them: area
// code, exchange and line.
#pragma once

#include <QString>

#include <optional>

namespace qel {

struct NumberParts {
    QString area;
    QString exchange;
    QString line;
};
// "(716) 555-1234", "716-555-1234", "+1 716 555 1234", "555-1234" and the
// like; nothing for a number that does not split that way.
std::optional<NumberParts> splitNumber(const QString& text);
// How a number is written: "(716) 555-1234", or "555-1234" without an area.
QString numberText(const NumberParts& parts);

}  // namespace qel
