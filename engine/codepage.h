// Text in the Windows code page 1252, the preferences file's encoding, and
// in a character set named by its file, as a vCard's CHARSET names it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qel {

QString fromCp1252(const QByteArray& bytes);
// Nothing when the text holds a character the code page has not got, so that
// whatever is written reads back exactly as it was.
std::optional<QByteArray> toCp1252(const QString& text);

// Nothing when the name is unknown or the bytes are not text in that set.
std::optional<QString> fromCharset(const QByteArray& bytes, const QByteArray& charset);

}  // namespace qel
