#include "core/sync/syncstate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qel {

namespace {

constexpr int kStateVersion = 1;

QJsonArray toJson(const QStringList& values)
{
    QJsonArray a;
    for (const QString& v : values)
        a.append(v);
    return a;
}

QStringList fromJson(const QJsonValue& value)
{
    QStringList values;
    for (const QJsonValue& v : value.toArray())
        values << v.toString();
    return values;
}

QString keyOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

}  // namespace

QString stateHome()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    // As XDG base directories go, a relative path counts as unset.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg + QLatin1String("/qeladdress");
    return QDir::homePath() + QLatin1String("/.local/state/qeladdress");
}

QString bookStateFolder(const QString& canonicalBook)
{
    return stateHome() + QLatin1String("/sync/") + keyOf(canonicalBook);
}

QString pairsFile(const QString& canonicalBook, const QString& canonicalDir)
{
    return bookStateFolder(canonicalBook) + QLatin1Char('/') + keyOf(canonicalDir) + QLatin1String(".json");
}

QByteArray cardHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<SyncState> loadSyncState(const QString& path, QString& error)
{
    SyncState state;
    QFile file(path);
    if (!file.exists())
        return state;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the sync state %1: %2.").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = doc.object();
    if (parseError.error != QJsonParseError::NoError || root.value(QLatin1String("version")).toInt() != kStateVersion) {
        error =
            QStringLiteral("The sync state %1 is damaged; remove it to pair the book and the folder anew.").arg(path);
        return std::nullopt;
    }
    state.bookDevice = root.value(QLatin1String("device")).toString().toULongLong();
    state.bookInode = root.value(QLatin1String("inode")).toString().toULongLong();
    for (const QJsonValue& v : root.value(QLatin1String("pairs")).toArray()) {
        const QJsonObject o = v.toObject();
        SyncPair p;
        p.row = o.value(QLatin1String("row")).toString().toLongLong();
        p.book = fromJson(o.value(QLatin1String("book")));
        p.file = o.value(QLatin1String("file")).toString();
        p.stamp.size = o.value(QLatin1String("size")).toString().toLongLong();
        p.stamp.mtimeNs = o.value(QLatin1String("mtime")).toString().toLongLong();
        p.stamp.inode = o.value(QLatin1String("fileInode")).toString().toULongLong();
        p.hash = o.value(QLatin1String("hash")).toString().toLatin1();
        p.card = fromJson(o.value(QLatin1String("card")));
        state.pairs.push_back(std::move(p));
    }
    return state;
}

bool saveSyncState(const QString& path, const SyncState& state, QString& error)
{
    // 64-bit numbers go as text: JSON numbers are doubles.
    QJsonArray pairs;
    for (const SyncPair& p : state.pairs) {
        QJsonObject o;
        o.insert(QLatin1String("row"), QString::number(p.row));
        o.insert(QLatin1String("book"), toJson(p.book));
        o.insert(QLatin1String("file"), p.file);
        o.insert(QLatin1String("size"), QString::number(p.stamp.size));
        o.insert(QLatin1String("mtime"), QString::number(p.stamp.mtimeNs));
        o.insert(QLatin1String("fileInode"), QString::number(p.stamp.inode));
        o.insert(QLatin1String("hash"), QString::fromLatin1(p.hash));
        o.insert(QLatin1String("card"), toJson(p.card));
        pairs.append(o);
    }
    QJsonObject root;
    root.insert(QLatin1String("version"), kStateVersion);
    root.insert(QLatin1String("device"), QString::number(state.bookDevice));
    root.insert(QLatin1String("inode"), QString::number(state.bookInode));
    root.insert(QLatin1String("pairs"), pairs);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write the sync state %1: %2.").arg(path, file.errorString());
        return false;
    }
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        error = QStringLiteral("Cannot write the sync state %1: %2.").arg(path, file.errorString());
        return false;
    }
    return true;
}

SyncLock::~SyncLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SyncLock::take(const QString& canonicalBook, QString& error)
{
    const QString folder = bookStateFolder(canonicalBook);
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("Cannot make the folder %1.").arg(folder);
        return false;
    }
    const QByteArray path = QFile::encodeName(folder + QLatin1String("/lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = QStringLiteral("Cannot open %1: %2.")
                    .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = QStringLiteral("Another sync of the book %1 is running; nothing was done.").arg(canonicalBook);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace qel
