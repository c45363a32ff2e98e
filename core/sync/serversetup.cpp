/*
 * Works out where the files of a book's server pair live, builds and stores the vdirsyncer
 * configuration, and turns vdirsyncer's error output into one sentence for the user. The paths
 * come from the canonical book path alone, so the same book leads to the same pair in each run
 * without a stored list. In a setup, the checked URL goes into both the keyring attributes and the
 * configuration text, which is then written to the pair's path. configuredUrl() later reads the
 * URL back by the exact form of the line that vdirsyncerConfig() writes, so the two must change
 * together.
 */
#include "core/sync/serversetup.h"

#include "core/sync/syncstate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace qel {

namespace {

// A relative path in the variable is ignored, as the XDG rules ask: XDG_CONFIG_HOME set to "conf"
// still gives ".config" in the home folder.
QString xdgHome(const char* variable, const char* fallback)
{
    const QString xdg = QString::fromLocal8Bit(qgetenv(variable));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallback);
}

// The key is the last part of the state folder's path, so configuration, cards and state of one
// book share one folder name.
QString keyOf(const QString& canonicalBook)
{
    return QFileInfo(bookStateFolder(canonicalBook)).fileName();
}

// A value as vdirsyncer reads it: JSON, so that no quote, backslash or line
// break in a path, address or name can end it early.
QByteArray json(const QString& text)
{
    // A JSON document holds an array or an object, not a bare string, so the text is wrapped in an
    // array and the brackets are cut off: a"b becomes ["a\"b"] and then "a\"b".
    QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QByteArray json(const QStringList& list)
{
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

}  // namespace

ServerPair serverPairOf(const QString& canonicalBook)
{
    const QString key = keyOf(canonicalBook);
    ServerPair p;
    p.book = canonicalBook;
    p.config = xdgHome("XDG_CONFIG_HOME", ".config") + QLatin1String("/qeladdress/sync/") + key
        + QLatin1String("/vdirsyncer.conf");
    p.cards =
        xdgHome("XDG_DATA_HOME", ".local/share") + QLatin1String("/qeladdress/sync/") + key + QLatin1String("/cards");
    p.status = bookStateFolder(canonicalBook) + QLatin1String("/vdirsyncer");
    p.conflicts = bookStateFolder(canonicalBook) + QLatin1String("/conflicts");
    return p;
}

std::optional<QString> checkedServerUrl(const QString& text, QString& error)
{
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty()) {
        error = QStringLiteral("\"%1\" is no address of a CardDAV server (https://host/path/).").arg(text);
        return std::nullopt;
    }
    // Refused because the URL is written to the configuration as it is, and a password in it would
    // end up there; the message leaves that part out for the same reason.
    if (!url.userInfo().isEmpty()) {
        error = QStringLiteral("The address %1 holds a user name or password; give the name with --user, and the "
                               "password when asked.")
                    .arg(url.toString(QUrl::RemoveUserInfo));
        return std::nullopt;
    }
    // The encoded form is plain ASCII, a space being %20 and a quote %22, so the value holds
    // nothing that JSON must escape and configuredUrl() can read up to the next quote.
    return url.toString(QUrl::FullyEncoded);
}

// The line break keeps address and user apart, so that "ab" with "c" and "a" with "bc" give
// different keys. The address counts letter by letter: with and without a last slash it names two
// entries, so storing and fetching must use the same text.
QStringList keyringAttributes(const QString& url, const QString& user)
{
    // vdirsyncer reads every word of a fetch command as a path and
    // normalises it ("http://" loses a slash): the entry is named by a
    // hash of the address and the user; its label says them in words.
    const QByteArray key =
        QCryptographicHash::hash((url + QLatin1Char('\n') + user).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return {QStringLiteral("service"), QStringLiteral("qeladdress"), QStringLiteral("account"),
            QString::fromLatin1(key)};
}

QByteArray vdirsyncerConfig(const ServerPair& pair, const QString& url, const QString& user,
                            const QStringList& passwordCommand, const QStringList& conflictCommand)
{
    QByteArray c;
    // A line break in the book's path would end the comment and turn the rest of the path into
    // configuration.
    c += "# The pair of the book " + pair.book.toUtf8().replace('\n', ' ')
        + "\n# with a CardDAV address book, written by \"qeladdress sync --setup\".\n\n";
    c += "[general]\nstatus_path = " + json(pair.status + QLatin1Char('/')) + "\n\n";
    // With collections null, vdirsyncer pairs the folder itself with the address book at the URL,
    // and does not look for collections below them.
    c += "[pair qeladdress]\na = \"qeladdress_cards\"\nb = \"qeladdress_server\"\ncollections = null\n";
    // The word "command" comes first, then program and arguments, each its own string: {"prog",
    // "x"} becomes ["command","prog","x"], so an argument with spaces needs no quoting.
    c += "conflict_resolution = " + json(QStringList{QStringLiteral("command")} + conflictCommand) + "\n\n";
    c += "[storage qeladdress_cards]\ntype = \"filesystem\"\npath = " + json(pair.cards + QLatin1Char('/'))
        + "\nfileext = \".vcf\"\n\n";
    c += "[storage qeladdress_server]\ntype = \"carddav\"\nurl = " + json(url) + "\nusername = " + json(user)
        + "\npassword.fetch = " + json(QStringList{QStringLiteral("command")} + passwordCommand) + "\n";
    return c;
}

bool writeServerConfig(const ServerPair& pair, const QByteArray& config, QString& error)
{
    for (const QString& folder : {QFileInfo(pair.config).absolutePath(), pair.cards, pair.status, pair.conflicts}) {
        // mkpath() also succeeds for a folder that exists, so a setup can be repeated.
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("Cannot make the folder %1.").arg(folder);
            return false;
        }
    }
    // The text goes to a temporary file that takes the old configuration's place at commit();
    // until then, and after a failure, the old one stays whole.
    QSaveFile file(pair.config);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Cannot write %1: %2.").arg(pair.config, file.errorString());
        return false;
    }
    // Set before the text is written; the rights stay with the file when commit() renames it into
    // place.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(config);
    // commit() also fails when the write before it failed, so the result of write() needs no check
    // of its own.
    if (!file.commit()) {
        error = QStringLiteral("Cannot write %1: %2.").arg(pair.config, file.errorString());
        return false;
    }
    return true;
}

QString configuredUrl(const ServerPair& pair)
{
    QFile file(pair.config);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    // The leading line break ties the match to the start of a line. A line break inside a value is
    // written as an escape, so no path or name can pass for this line; the storage of cards has no
    // url line, so the match is the server's.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\nurl = \"([^\"\\n]*)\"")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The tests run from top to bottom and the first that matches gives the answer, so their order
// matters when the output holds several of these phrases.
QString vdirsyncerFailure(const QByteArray& err, const QString& url)
{
    const QString text = QString::fromUtf8(err);
    const auto has = [&](const char* what) { return text.contains(QLatin1String(what), Qt::CaseInsensitive); };
    // A command that failed is the password's: the conflict command does
    // not fail.
    if (has("returned non-zero exit status") || has("No such file or directory: '"))
        return QStringLiteral("The password for %1 could not be fetched: the command that gives it failed.").arg(url);
    if (has("completely emptied"))
        return QStringLiteral("The folder of cards or the address book at %1 has lost every card since the last "
                              "sync; nothing was deleted. To delete them on the other side too, sync with "
                              "--delete-all.")
            .arg(url);
    // The comma belongs to the way the HTTP status is printed, and keeps a number such as 4010
    // from matching.
    if (has("401,") || has("Unauthorized"))
        return QStringLiteral("The server at %1 refused the user name or the password.").arg(url);
    if (has("403,") || has("Forbidden"))
        return QStringLiteral("The server at %1 does not let this user use that address book.").arg(url);
    if (has("Not Found") || has("404,"))
        return QStringLiteral("The server has no address book at %1: it may have been deleted or moved.").arg(url);
    if (has("Cannot connect") || has("Connect call failed") || has("Name or service not known")
        || has("Temporary failure in name resolution") || has("timed out") || has("Timeout"))
        return QStringLiteral("The server at %1 cannot be reached; check the address and the network.").arg(url);
    if (has("certificate") || has("SSLError") || has("SSL:"))
        return QStringLiteral("The server at %1 cannot be trusted: its certificate was refused.").arg(url);
    // Anything else: vdirsyncer's own words, without its advice on tracebacks.
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        // Takes what follows the first colon and keeps later ones: "error: a: b" gives "a: b".
        // Several such lines are joined with semicolons.
        if ((l.startsWith(QLatin1String("error:")) || l.startsWith(QLatin1String("critical:")))
            && !l.contains(QLatin1String("-vdebug")))
            lines << l.section(QLatin1Char(':'), 1).trimmed();
    }
    // Reached as well when standard error was empty, so the user still gets a sentence.
    if (lines.isEmpty())
        return QStringLiteral("vdirsyncer failed without saying why.");
    return QStringLiteral("vdirsyncer failed: %1").arg(lines.join(QLatin1String("; ")));
}

}  // namespace qel
