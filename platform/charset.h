// Text in a character set named by its file, as a vCard's CHARSET names it.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qel {

// Nothing when the name is unknown or the bytes are not text in that set.
std::optional<QString> fromCharset(const QByteArray& bytes, const QByteArray& charset);

}  // namespace qel
