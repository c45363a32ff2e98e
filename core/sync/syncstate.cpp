/*
 * Keeps the state of a sync as a JSON file and guards a book's state with a lock file. Loading
 * pulls characters through JsonReader, which hands over members as it meets them, so loadSyncState
 * builds the pairs with no document in memory. SyncStateWriter goes the other way: the constructor
 * starts the text, add appends pairs, and commit closes the JSON and puts the file in place. Both
 * sides share the escape table and the version number, so a change to one needs the other. Pairs
 * files and the lock sit in one folder whose name is derived from the book's path.
 */
#include "core/sync/syncstate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qel {

namespace {

// Written by SyncStateWriter::commit and compared by loadSyncState, which reports a file with
// another number as damaged.
constexpr int kStateVersion = 1;

// The first 32 hex digits of the hash, that is 16 of its 32 bytes: a fixed length with no slash,
// so a path of whatever length can serve as a file name. Changing this leaves existing state files
// unfound.
QString keyOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString damaged(const QString& path)
{
    return QStringLiteral("The sync state %1 is damaged; remove it to pair the book and the folder anew.").arg(path);
}

// The characters a JSON string writes as a backslash and a letter.
struct Escape {
    char letter;
    char character;
};
// Read in both directions: escape looks up the letter, writeString the character. The slash is
// left out because writeString would then escape it; escape accepts it by itself.
constexpr Escape kEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'b', '\b'}, {'f', '\f'},
                               {'n', '\n'}, {'r', '\r'},  {'t', '\t'}};

// The JSON of a state file read from the file a piece at a time: a state of
// a hundred thousand pairs read whole, as a document, takes ten times its
// size. What does not have the expected type reads as empty, as QJsonValue
// gives it.
class JsonReader {
public:
    explicit JsonReader(QFile& in) : in_(in) { }

    bool failed() const { return failed_; }
    // The next character after white space, not taken; 0 at the end.
    char peek()
    {
        for (;;) {
            const int c = look();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return c < 0 ? '\0' : static_cast<char>(c);
            ++pos_;
        }
    }
    // White space before the character is passed over even when the answer is false. A mismatch is
    // no failure here; expect makes it one.
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    // A failure is never reset, so callers may go on and test failed once at the end; the loops
    // test it so as to stop.
    void expect(char c)
    {
        if (!take(c))
            failed_ = true;
    }
    // The members of an object, each handed its key with the reader at its
    // value, which the handler takes whole.
    template <typename F> void members(F&& member)
    {
        expect('{');
        if (failed_ || take('}'))
            return;
        // After a comma another key must follow: in {"a":1,} string() meets the brace instead of a
        // quote and fails.
        do {
            const QString key = string();
            expect(':');
            // Without this the handler would get an empty or half-read key.
            if (failed_)
                return;
            member(key);
        } while (!failed_ && take(','));
        expect('}');
    }
    template <typename F> void elements(F&& element)
    {
        expect('[');
        if (failed_ || take(']'))
            return;
        do
            element();
        while (!failed_ && take(','));
        expect(']');
    }
    QString string()
    {
        expect('"');
        // The bytes are gathered first and decoded together, so a character of several bytes is
        // not split, even across two pieces of the file.
        QByteArray utf8;
        while (!failed_) {
            const int c = get();
            if (c < 0x20) {  // the end, or a control character JSON never leaves bare
                failed_ = true;
            } else if (c == '"') {
                return QString::fromUtf8(utf8);
            } else if (c != '\\') {
                utf8 += static_cast<char>(c);
            } else {
                escape(utf8);
            }
        }
        return QString();
    }
    QString stringOrEmpty()
    {
        // A value of another type still has to be consumed, or the enclosing loop would meet it
        // where it expects a comma or a closing bracket.
        if (peek() == '"')
            return string();
        skip();
        return QString();
    }
    QStringList strings()
    {
        QStringList list;
        if (peek() == '[')
            elements([&] { list << stringOrEmpty(); });
        else
            skip();
        return list;
    }
    double numberOrZero()
    {
        if (!startsNumber(peek())) {
            skip();
            return 0;
        }
        return number();
    }
    // Any value, passed over.
    void skip(int depth = 0)
    {
        // Each nested value is a further recursive call, so the limit keeps a deeply nested file
        // from exhausting the stack.
        if (depth > 64) {
            failed_ = true;
            return;
        }
        const char first = peek();
        switch (first) {
        case '{': members([&](const QString&) { skip(depth + 1); }); break;
        case '[': elements([&] { skip(depth + 1); }); break;
        case '"': string(); break;
        case 't': word("true"); break;
        case 'f': word("false"); break;
        case 'n': word("null"); break;
        default:
            // Nothing else begins a value: a stray character is damage.
            if (startsNumber(first))
                number();
            else
                failed_ = true;
            break;
        }
    }
    void end()
    {
        // look() takes an empty read for the end of the file, so a read error shows up here. Text
        // after the outermost value counts as damage too.
        if (peek() != '\0' || in_.error() != QFileDevice::NoError)
            failed_ = true;
    }

private:
    static bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }
    double number()
    {
        QByteArray text;
        for (int c = look(); c >= 0 && std::strchr("+-.0123456789eE", c) != nullptr; c = look()) {
            text += static_cast<char>(c);
            ++pos_;
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        failed_ = failed_ || !ok;
        return ok ? value : 0;
    }
    int look()
    {
        // Reads the next 64 KiB once the piece is used up. At the end the buffer stays empty and
        // the position 0, so further calls give -1 again.
        if (pos_ == buffer_.size()) {
            buffer_ = in_.read(1 << 16);
            pos_ = 0;
            if (buffer_.isEmpty())
                return -1;
        }
        // Through unsigned char, so that a byte such as 0xFF gives 255 and is not mistaken for the
        // -1 of the end.
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int get()
    {
        const int c = look();
        if (c >= 0)
            ++pos_;
        return c;
    }
    void word(const char* w)
    {
        for (; *w != '\0'; ++w)
            if (get() != *w)
                failed_ = true;
    }
    int hex4()
    {
        // Four hex digits, the highest first: 00e9 gives 14 * 16 + 9 = 233.
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = get();
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : -1;
            if (digit < 0) {
                failed_ = true;
                return 0;
            }
            value = value * 16 + digit;
        }
        return value;
    }
    void escape(QByteArray& utf8)
    {
        const int c = get();
        if (c == '/') {
            utf8 += '/';
            return;
        }
        if (c != 'u') {
            const auto* e =
                std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const Escape& x) { return x.letter == c; });
            if (e == std::end(kEscapes))
                failed_ = true;
            else
                utf8 += e->character;
            return;
        }
        char32_t code = static_cast<char32_t>(hex4());
        // The second half must follow directly, hence look() and not peek(), which would pass over
        // white space belonging to the string.
        if (code >= 0xD800 && code < 0xDC00 && look() == '\\') {
            // A character beyond the first plane comes as two halves.
            ++pos_;
            if (get() != 'u') {
                failed_ = true;
                return;
            }
            const auto low = static_cast<char32_t>(hex4());
            code = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00) : 0xFFFD;
        } else if (code >= 0xD800 && code < 0xE000) {
            // A half standing alone is no character, so the replacement character takes its place.
            code = 0xFFFD;
        }
        utf8 += QString::fromUcs4(&code, 1).toUtf8();
    }

    QFile& in_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};

void writeString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto* e =
            std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const Escape& x) { return x.character == c; });
        if (e != std::end(kEscapes)) {
            out += '\\';
            out += e->letter;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[(c >> 4) & 0xF];
            out += digits[c & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void writeStrings(QByteArray& out, const QStringList& values)
{
    out += '[';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        writeString(out, values[i]);
    }
    out += ']';
}

}  // namespace

PackedValues::PackedValues(const QStringList& values)
{
    // Made in a buffer and copied at its size: a text grown in place keeps
    // room to grow, up to as much again.
    QByteArray packed;
    for (const QString& v : values) {
        const QByteArray utf8 = v.toUtf8();
        // The length in seven-bit groups, the last without the top bit.
        for (auto n = static_cast<quint64>(utf8.size());; n >>= 7) {
            // A value of 300 bytes gets the length bytes 0xAC 0x02: 300 & 0x7F is 44, with the top
            // bit 0xAC, and 300 >> 7 is 2. An empty value is a single zero byte, so a list of one
            // empty string differs from an empty list.
            if (n < 0x80) {
                packed += static_cast<char>(n);
                break;
            }
            packed += static_cast<char>((n & 0x7F) | 0x80);
        }
        packed += utf8;
    }
    bytes_ = QByteArray(packed.constData(), packed.size());
}

QStringList PackedValues::list() const
{
    QStringList values;
    const char* p = bytes_.constData();
    const char* const end = p + bytes_.size();
    while (p < end) {
        quint64 n = 0;
        for (int shift = 0; p < end; shift += 7) {
            // The lowest group comes first: 0xAC 0x02 gives 44 + (2 << 7) = 300.
            const auto b = static_cast<unsigned char>(*p++);
            n |= quint64(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        // Keeps a length larger than what is left from reading past the end.
        n = std::min<quint64>(n, static_cast<quint64>(end - p));
        values << QString::fromUtf8(p, static_cast<qsizetype>(n));
        p += n;
    }
    return values;
}

QString stateHome()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    // As XDG base directories go, a relative path counts as unset.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg + QLatin1String("/qeladdress");
    return QDir::homePath() + QLatin1String("/.local/state/qeladdress");
}

// The path is hashed as given, so another spelling of the same path leads to another folder;
// callers must pass the canonical one.
QString bookStateFolder(const QString& canonicalBook)
{
    return stateHome() + QLatin1String("/sync/") + keyOf(canonicalBook);
}

QString pairsFile(const QString& canonicalBook, const QString& canonicalDir)
{
    // A book synced with several folders has one such file for each. The ending keeps them apart
    // from the lock file beside them.
    return bookStateFolder(canonicalBook) + QLatin1Char('/') + keyOf(canonicalDir) + QLatin1String(".json");
}

QByteArray cardHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

std::optional<SyncState> loadSyncState(const QString& path, QString& error, const std::function<void(SyncPair&)>& each)
{
    SyncState state;
    QFile file(path);
    // No file is no error: the state comes back with no pairs and zero device and inode.
    if (!file.exists())
        return state;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read the sync state %1: %2.").arg(path, file.errorString());
        return std::nullopt;
    }
    JsonReader in(file);
    // Stays 0 when the file has no version, which then fails the check below. SyncStateWriter puts
    // the version last, so it is checked after the pairs have gone to each: a caller must cope
    // with pairs handed over by a load that then fails.
    double version = 0;
    in.members([&](const QString& key) {
        if (key == QLatin1String("version")) {
            version = in.numberOrZero();
        } else if (key == QLatin1String("device")) {
            // Kept as text; what is no number gives 0, as a missing member does.
            state.bookDevice = in.stringOrEmpty().toULongLong();
        } else if (key == QLatin1String("inode")) {
            state.bookInode = in.stringOrEmpty().toULongLong();
        } else if (key == QLatin1String("pairs") && in.peek() == '[') {
            // If the member comes twice, the later array replaces the earlier.
            state.pairs.clear();
            in.elements([&] {
                SyncPair p;
                if (in.peek() != '{') {
                    in.skip();
                    // An element that is no object still takes its place as a blank pair, but is
                    // not handed to each.
                    state.pairs.push_back(std::move(p));
                    return;
                }
                in.members([&](const QString& k) {
                    if (k == QLatin1String("row"))
                        p.row = in.stringOrEmpty().toLongLong();
                    else if (k == QLatin1String("book"))
                        p.book = PackedValues(in.strings());
                    else if (k == QLatin1String("file"))
                        p.file = in.stringOrEmpty();
                    else if (k == QLatin1String("size"))
                        p.stamp.size = in.stringOrEmpty().toLongLong();
                    else if (k == QLatin1String("mtime"))
                        p.stamp.mtimeNs = in.stringOrEmpty().toLongLong();
                    else if (k == QLatin1String("fileInode"))
                        p.stamp.inode = in.stringOrEmpty().toULongLong();
                    else if (k == QLatin1String("hash"))
                        p.hash = QByteArray::fromHex(in.stringOrEmpty().toLatin1());
                    else if (k == QLatin1String("card"))
                        p.card = PackedValues(in.strings());
                    else
                        in.skip();
                });
                // Done after the whole object is read, since card may come before book. When the
                // two are equal, card then shares the bytes of book instead of holding its own.
                p.setCard(p.card);
                if (each)
                    each(p);
                state.pairs.push_back(std::move(p));
            });
        } else {
            in.skip();
        }
    });
    in.end();
    if (in.failed() || version != kStateVersion) {
        error = damaged(path);
        return std::nullopt;
    }
    return state;
}

SyncStateWriter::SyncStateWriter(const QString& path, quint64 bookDevice, quint64 bookInode) : file_(path)
{
    // QSaveFile makes no folders. A failure here or in opening is not reported at once: the file
    // stays closed, add does nothing, and commit returns the error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The keys in the order QJsonDocument writes them, so that the file is
    // the one earlier versions wrote; 64-bit numbers go as text, as JSON
    // numbers are doubles.
    if (file_.open(QIODevice::WriteOnly))
        buffer_ = "{\"device\":\"" + QByteArray::number(bookDevice) + "\",\"inode\":\"" + QByteArray::number(bookInode)
            + "\",\"pairs\":[";
}

void SyncStateWriter::add(const SyncPair& p)
{
    if (!file_.isOpen())
        return;
    // The comma goes before each pair but the first, so the array needs no mending when commit
    // closes it.
    buffer_ += first_ ? "{\"book\":" : ",{\"book\":";
    first_ = false;
    writeStrings(buffer_, p.book.list());
    buffer_ += ",\"card\":";
    writeStrings(buffer_, p.card.list());
    buffer_ += ",\"file\":";
    writeString(buffer_, p.file);
    buffer_ += ",\"fileInode\":\"" + QByteArray::number(p.stamp.inode) + "\",\"hash\":";
    writeString(buffer_, QString::fromLatin1(p.hash.toHex()));
    buffer_ += ",\"mtime\":\"" + QByteArray::number(p.stamp.mtimeNs) + "\",\"row\":\"" + QByteArray::number(p.row)
        + "\",\"size\":\"" + QByteArray::number(p.stamp.size) + "\"}";
    // Passed on in pieces of about 64 KiB, so memory does not grow with the number of pairs.
    if (buffer_.size() >= (1 << 16))
        flush();
}

void SyncStateWriter::flush()
{
    // A short write, as on a full disk, cancels the save: commit then fails and the previous state
    // file stays as it was.
    if (file_.write(buffer_) != buffer_.size())
        file_.cancelWriting();
    buffer_.clear();
}

bool SyncStateWriter::commit(QString& error)
{
    if (file_.isOpen()) {
        buffer_ += "],\"version\":" + QByteArray::number(kStateVersion) + "}";
        // The rest of the buffer must reach the file before QSaveFile::commit, which closes it and
        // renames it over the old one. Nothing can be added afterwards.
        flush();
    }
    if (!file_.isOpen() || !file_.commit()) {
        error = QStringLiteral("Cannot write the sync state %1: %2.").arg(file_.fileName(), file_.errorString());
        return false;
    }
    return true;
}

SyncLock::~SyncLock()
{
    // Closing the descriptor releases the lock; the system does the same when the process dies.
    // The lock file itself stays, and its presence alone means nothing.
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
    // O_CLOEXEC keeps a program started during the sync from inheriting the descriptor, which
    // would hold the lock beyond the end of this process.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        error = QStringLiteral("Cannot open %1: %2.")
                    .arg(QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // LOCK_NB refuses at once instead of waiting. The lock belongs to this opening of the file, so
    // a second SyncLock on the same book is refused within one process too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = QStringLiteral("Another sync of the book %1 is running; nothing was done.").arg(canonicalBook);
        return false;
    }
    // Set once the lock is held, so the destructor has nothing to close after a failed take.
    fd_ = fd;
    return true;
}

}  // namespace qel
