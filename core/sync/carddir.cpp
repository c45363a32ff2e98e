/*
 * Lists, reads, writes and removes the card files of one folder, telling a card that has changed
 * by its stamp of size, modification time and inode. A caller lists the folder, reads a card
 * together with its stamp, and hands that stamp back when it writes or removes the card. If the
 * stamp then no longer matches the file, the answer is ChangedMeanwhile and the card is left
 * alone. Writes are not flushed singly, so flushCards() has to follow a batch of them before
 * anything relies on their being on the disk.
 */
#include "core/sync/carddir.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel {

namespace {

CardStamp stampOf(const struct stat& st)
{
    CardStamp s;
    s.size = st.st_size;
    // Seconds are widened to 64 bits before they are multiplied: 2 s and 5 ns give 2000000005.
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.inode = st.st_ino;
    return s;
}

QByteArray pathOf(const QString& dir, const QString& name)
{
    return QFile::encodeName(dir + QLatin1Char('/') + name);
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The stamp of the file now; nothing when there is none.
std::optional<CardStamp> stampNow(const QByteArray& path)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

// One write() may take part of the bytes, so the loop goes on from where the last one stopped; a
// call broken off by a signal is repeated.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

std::optional<std::vector<CardFile>> listCards(const QString& dir, QString& error)
{
    const QByteArray native = QFile::encodeName(dir);
    DIR* d = ::opendir(native.constData());
    if (d == nullptr) {
        error = QStringLiteral("Cannot read the folder %1: %2.").arg(dir, systemError(errno));
        return std::nullopt;
    }
    std::vector<CardFile> cards;
    // This descriptor belongs to d and ends with closedir(); it must not be closed by itself.
    const int dfd = ::dirfd(d);
    while (const dirent* entry = ::readdir(d)) {
        const char* name = entry->d_name;
        const std::size_t length = std::strlen(name);
        // The ending is compared with case: "a.vcf" is listed, "a.VCF" is not.
        if (name[0] == '.' || length < 5 || std::strcmp(name + length - 4, ".vcf") != 0)
            continue;
        struct stat st { };
        // With flags 0 a symbolic link is followed, so a link to a regular file is listed with the
        // stamp of its target. A file that vanished since readdir() is passed over without an
        // error.
        if (::fstatat(dfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        cards.push_back({QFile::decodeName(name), stampOf(st)});
    }
    ::closedir(d);
    return cards;
}

std::optional<QByteArray> readCard(const QString& dir, const QString& name, CardStamp& stamp, QString& error)
{
    const QByteArray path = pathOf(dir, name);
    // Without O_NONBLOCK, opening a named pipe that has no writer would hang the sync; this way it
    // opens at once and the check for a regular file below turns it down.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = systemError(errno);
        return std::nullopt;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("it is not a regular file");
        return std::nullopt;
    }
    if (st.st_size > kMaxCardFileBytes) {
        ::close(fd);
        error = QStringLiteral("it is larger than %1 MB").arg(kMaxCardFileBytes >> 20);
        return std::nullopt;
    }
    QByteArray bytes;
    // One byte more than the size, to notice growth: a file of 100 bytes that gained some while it
    // was read fills all 101, and got no longer equals st_size.
    bytes.resize(static_cast<qsizetype>(st.st_size) + 1);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = systemError(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    // The stamp of what was read: a write that came meanwhile shows in it.
    struct stat after { };
    ::fstat(fd, &after);
    ::close(fd);
    // The count shows a file that grew or shrank, the stamps one rewritten in place at the same
    // size. A card replaced by a rename does not show here, since fd still holds the old file; its
    // new inode shows when writeCard() or removeCard() compares stamps by path.
    if (got != st.st_size || stampOf(after) != stampOf(st)) {
        error = QStringLiteral("it changed while it was read");
        return std::nullopt;
    }
    stamp = stampOf(st);
    return bytes;
}

CardWrite writeCard(const QString& dir, const QString& name, const QByteArray& bytes,
                    const std::optional<CardStamp>& expected, CardStamp& stamp, QString& error)
{
    const QByteArray target = pathOf(dir, name);
    // Not a card name: vdirsyncer and khard pass it over.
    const QString tempName = QStringLiteral(".qeladdress-%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The temporary file is in the card's own folder because a rename cannot cross file systems.
    const QByteArray temp = pathOf(dir, tempName);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = QStringLiteral("Cannot write in %1: %2.").arg(dir, systemError(errno));
        return CardWrite::Failed;
    }
    // Not flushed one by one: flushCards() flushes the folder once, before
    // the sync records what it wrote.
    const bool written = writeAll(fd, bytes);
    // Kept now because close() and unlink() may overwrite errno before the message is made.
    const int err = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.constData());
        error = QStringLiteral("Cannot write %1/%2: %3.").arg(dir, name, systemError(err));
        return CardWrite::Failed;
    }
    if (!expected) {
        // A new card never replaces a file another program put there.
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
            const int renameErr = errno;
            ::unlink(temp.constData());
            if (renameErr == EEXIST)
                return CardWrite::ChangedMeanwhile;
            error = QStringLiteral("Cannot write %1/%2: %3.").arg(dir, name, systemError(renameErr));
            return CardWrite::Failed;
        }
    } else {
        const std::optional<CardStamp> now = stampNow(target);
        // A card that was read and has since gone counts as changed here, so an edit does not
        // bring it back unnoticed; the caller decides.
        if (!now || *now != *expected) {
            ::unlink(temp.constData());
            return CardWrite::ChangedMeanwhile;
        }
        if (::rename(temp.constData(), target.constData()) != 0) {
            const int renameErr = errno;
            ::unlink(temp.constData());
            error = QStringLiteral("Cannot write %1/%2: %3.").arg(dir, name, systemError(renameErr));
            return CardWrite::Failed;
        }
    }
    const std::optional<CardStamp> now = stampNow(target);
    // Taken after the rename, as the card now has the temporary file's inode. If the file has gone
    // again already, the stamp stays at size -1, which no file has.
    stamp = now ? *now : CardStamp();
    return CardWrite::Done;
}

bool flushCards(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Flushes the whole file system that holds the folder, and with it both the contents and the
    // renames of the cards written before.
    const bool flushed = ::syncfs(fd) == 0;
    ::close(fd);
    return flushed;
}

// A missing card is success here, unlike in writeCard(), since the wanted result is reached
// already.
CardWrite removeCard(const QString& dir, const QString& name, const CardStamp& expected, QString& error)
{
    const QByteArray target = pathOf(dir, name);
    const std::optional<CardStamp> now = stampNow(target);
    if (!now)
        return CardWrite::Done;  // gone already
    if (*now != expected)
        return CardWrite::ChangedMeanwhile;
    // ENOENT means that another program removed the card after the stamp was compared, which is
    // success too.
    if (::unlink(target.constData()) != 0 && errno != ENOENT) {
        error = QStringLiteral("Cannot remove %1/%2: %3.").arg(dir, name, systemError(errno));
        return CardWrite::Failed;
    }
    return CardWrite::Done;
}

}  // namespace qel
