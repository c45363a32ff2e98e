// Text in the Windows code page 1252, the preferences file's encoding.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qel {

QString fromCp1252(const QByteArray& bytes);
// Nothing when the text holds a character the code page has not got.
std::optional<QByteArray> toCp1252(const QString& text);

// Text in the named character set (as a vCard's CHARSET names it); nothing
// when the name is unknown or the bytes are not text in that set.
std::optional<QString> fromCharset(const QByteArray& bytes, const QByteArray& charset);

}  // namespace qel
