// Text in the Windows code page 1252, the preferences file's encoding.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qel {

QString fromCp1252(const QByteArray& bytes);
// Nothing when the text holds a character the code page has not got.
std::optional<QByteArray> toCp1252(const QString& text);

}  // namespace qel
