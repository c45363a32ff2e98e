/*
 * Runs the sync commands: a book against a plain folder, a book against a server through
 * vdirsyncer, the pairing that must come before that, and the call vdirsyncer makes back for a
 * conflict. A server run goes from server to folder, then between folder and book, then from
 * folder to server, so the folder of cards is where the two programs meet. Setup stores the
 * configuration for the book's canonical path, and later runs find it by the same path. Messages
 * go to standard error, and the exit status is 0 only when the command went through.
 */
#include "cli/commands.h"

#include "cli/output.h"
#include "core/book/bookschema.h"
#include "core/sync/booksync.h"
#include "core/sync/serversetup.h"
#include "core/sync/syncedcard.h"
#include "core/sync/syncstate.h"
#include "platform/programrun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace qel::cli {

namespace {

const QString kVdirsyncer = QStringLiteral("vdirsyncer");

int syncFolder(const QString& book, const QString& dir, const SyncOptions& options)
{
    const SyncReport r = syncBookWithFolder(book, dir, options);
    say(syncSummary(r));
    return r.ok() ? 0 : 1;
}

// One vdirsyncer step: what went wrong, in plain words, or nothing.
QString vdirsyncer(const ServerPair& pair, const char* step, const QString& url, bool deleteAll = false)
{
    // The pair's own configuration is named, so the user's general vdirsyncer configuration plays
    // no part.
    QStringList args{QStringLiteral("-c"), pair.config, QLatin1String(step)};
    if (deleteAll)
        args << QStringLiteral("--force-delete");
    const RunResult r = runProgram(kVdirsyncer, args);
    // The order matters: an exit code means something only for a program that started and ended by
    // itself.
    if (!r.started)
        return QStringLiteral("vdirsyncer cannot be started (%1); install it (Debian package vdirsyncer) to sync with "
                              "a server.")
            .arg(r.error);
    if (!r.finished)
        return QStringLiteral("vdirsyncer did not finish in ten minutes and was stopped.");
    if (r.exitCode != 0)
        return vdirsyncerFailure(r.err, url);
    return QString();
}

// A folder that does not exist yet gives an empty list, so this can be called before the first
// conflict.
QStringList conflictFiles(const ServerPair& pair)
{
    return QDir(pair.conflicts).entryList(QDir::Files, QDir::Name);
}

// The password typed on the terminal without echo, or one line of standard
// input when it is no terminal.
QString readPassword(const QString& prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios old{};
    if (terminal) {
        say(prompt);
        ::tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        // Only the echo goes off, so backspace still edits the line. TCSAFLUSH also drops what was
        // typed ahead of the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        // The user's Enter was not echoed; without this the next message would continue the
        // prompt's line.
        say(QStringLiteral("\n"));
    }
    return QString::fromLocal8Bit(line.c_str());
}

}  // namespace

int runSync(const QString& book, const QString& dir, bool deleteAll)
{
    SyncOptions options;
    options.allowEmptying = deleteAll;
    return syncFolder(book, dir, options);
}

int runServerSync(const QString& book, bool deleteAll)
{
    // A bare name is the book --setup made of it.
    const QString path = bookFileName(book);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const ServerPair pair = serverPairOf(canonical);
    // canonicalFilePath is empty for a missing file, so a missing book and an unpaired one get the
    // same answer. The configuration file is the mark of a pairing.
    if (canonical.isEmpty() || !QFileInfo::exists(pair.config)) {
        say(QStringLiteral("qeladdress: The book %1 is not set up for a server; run \"qeladdress sync --setup %1 URL "
                           "--user NAME\" first.\n")
                .arg(book));
        return 1;
    }
    // Lives until the function returns, so that it spans both vdirsyncer rounds and the sync of
    // the book between them.
    SyncLock lock;
    QString error;
    if (!lock.take(canonical, error)) {
        say(QStringLiteral("qeladdress: %1\n").arg(error));
        return 1;
    }
    const QString url = configuredUrl(pair);
    SyncOptions options;
    options.allowEmptying = deleteAll;
    // The lock is already taken here, and syncBookWithFolder is told so.
    options.locked = true;
    // The server's changes come into the folder first, so that a contact
    // changed on both sides is merged field by field; then the book's go
    // out. vdirsyncer meets a conflict only when the server changes during
    // the run.
    // vdirsyncer asks before it makes a missing folder; an emptied one it
    // refuses to take for deletes, as the sync does.
    QDir().mkpath(pair.cards);
    // Taken before vdirsyncer runs, so that the files it adds can be told from those of earlier
    // runs.
    const QStringList conflictsBefore = conflictFiles(pair);
    QString failure = vdirsyncer(pair, "discover", url);
    if (failure.isEmpty())
        failure = vdirsyncer(pair, "sync", url, deleteAll);
    // Remembered apart from failure, which the second round sets again. The book is synced with
    // the folder even when the server could not be reached; its changes then wait there for a
    // later run.
    const bool fetched = failure.isEmpty();
    const SyncReport r = syncBookWithFolder(canonical, pair.cards, options);
    say(syncSummary(r));
    // The second round is needed only when the folder has something new for the server. With 0
    // added, 0 changed and 0 deleted in inCards and no notes, the first round was enough.
    if (fetched && r.failure.isEmpty()
        && (r.inCards.added > 0 || r.inCards.changed > 0 || r.inCards.deleted > 0 || !r.notes.isEmpty()))
        failure = vdirsyncer(pair, "sync", url, deleteAll);
    // r.conflicts holds full paths while the listing gives bare names, hence the prefix. Conflicts
    // the folder sync itself recorded are skipped.
    for (const QString& file : conflictFiles(pair))
        if (!conflictsBefore.contains(file) && !r.conflicts.contains(pair.conflicts + QLatin1Char('/') + file))
            say(QStringLiteral("A card changed both on the server and in this device's folder of cards; this "
                               "device's was kept, and the server's is in:\n  %1\n")
                    .arg(pair.conflicts + QLatin1Char('/') + file));
    if (!failure.isEmpty()) {
        say(QStringLiteral("qeladdress: Not synced with the server: %1\n").arg(failure));
        return 1;
    }
    say(QStringLiteral("Synced with %1.\n").arg(url));
    return r.ok() ? 0 : 1;
}

// The arguments are checked before anything is created, and the configuration is written only once
// the password has a source, because runServerSync takes its presence for a finished pairing. The
// exit status is that of the first sync, so it can be 1 with the pairing in place.
int runSyncSetup(const QString& book, const QString& urlText, const QString& user, const QString& passwordCommand)
{
    QString error;
    const std::optional<QString> url = checkedServerUrl(urlText, error);
    if (!url)
        return usageError(error);
    if (user.isEmpty())
        return usageError(QStringLiteral("sync --setup needs --user NAME."));
    QStringList fetch;
    if (!passwordCommand.isEmpty()) {
        fetch = splitCommandWords(passwordCommand);
        // An empty fetch would be read below as no option given, and the password would be asked
        // for.
        if (fetch.isEmpty())
            return usageError(QStringLiteral("--password-command needs a command."));
    }

    // The book is made when missing, as a sync makes it: the pair is named
    // by its canonical path.
    const QString path = bookFileName(book);
    if (!QFileInfo::exists(path)) {
        try {
            // The returned database is dropped at once, which closes the new book before the sync
            // opens it.
            createBookFile(path);
        } catch (const EngineError& e) {
            say(QStringLiteral("qeladdress: %1\n").arg(e.message()));
            return 1;
        }
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        say(QStringLiteral("qeladdress: The book %1 cannot be made.\n").arg(path));
        return 1;
    }
    const ServerPair pair = serverPairOf(canonical);

    if (fetch.isEmpty()) {
        // Into the desktop's keyring, from where vdirsyncer fetches it.
        const QString password = readPassword(QStringLiteral("Password for %1 at %2: ").arg(user, *url));
        // The same attributes serve to store and to look up; if they differed, the lookup would
        // not find the password.
        const QStringList attributes = keyringAttributes(*url, user);
        // The password goes in on standard input, since arguments can be seen in the process list.
        const RunResult stored = runProgram(
            QStringLiteral("secret-tool"),
            QStringList{QStringLiteral("store"), QStringLiteral("--label=QelAddress: %1 at %2").arg(user, *url)}
                + attributes,
            password.toUtf8());
        if (!stored.started || !stored.finished || stored.exitCode != 0) {
            const QString why = stored.started ? QString::fromLocal8Bit(stored.err).trimmed() : stored.error;
            say(QStringLiteral("qeladdress: The password cannot be kept in the desktop's keyring (%1); name a command "
                               "that gives it with --password-command. Nothing was set up.\n")
                    .arg(why.isEmpty() ? QStringLiteral("secret-tool failed") : why));
            return 1;
        }
        fetch = QStringList{QStringLiteral("secret-tool"), QStringLiteral("lookup")} + attributes;
    }
    // vdirsyncer adds the paths of the two versions to this command, and they arrive in
    // runKeepConflict.
    const QStringList conflict{QCoreApplication::applicationFilePath(), QStringLiteral("sync"),
                               QStringLiteral("--keep-conflict"), pair.conflicts};
    if (!writeServerConfig(pair, vdirsyncerConfig(pair, *url, user, fetch, conflict), error)) {
        say(QStringLiteral("qeladdress: %1\n").arg(error));
        return 1;
    }
    say(QStringLiteral("The book %1 is paired with %2 (vdirsyncer's configuration: %3).\n")
            .arg(canonical, *url, pair.config));
    return runServerSync(canonical, false);
}

// Both versions are read before either is written, and the server's is committed to the folder
// before its file is overwritten, so a failure to keep it leaves it where it was. vdirsyncer takes
// the conflict as solved when both files are equal at the end.
int runKeepConflict(const QString& folder, const QString& ours, const QString& theirs)
{
    // Called by vdirsyncer with the two versions of a card: this device's
    // wins, the server's is kept whole.
    QFile theirFile(theirs);
    QFile ourFile(ours);
    if (!theirFile.open(QIODevice::ReadOnly) || !ourFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray their = theirFile.readAll();
    const QByteArray our = ourFile.readAll();
    QString name = QFileInfo(theirs).fileName();
    if (const std::optional<CardEntry> e = cardEntry(their); e && !e->uid.isEmpty())
        name = e->uid;
    // A UID may hold a slash, which would point into another folder: "a/b" gives a file ending in
    // "-server-a_b.vcf".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QDir().mkpath(folder);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QSaveFile kept(QStringLiteral("%1/%2-server-%3.vcf").arg(folder, stamp, name));
    if (!kept.open(QIODevice::WriteOnly) || kept.write(their) != their.size() || !kept.commit())
        return 1;
    QSaveFile out(theirs);
    if (!out.open(QIODevice::WriteOnly) || out.write(our) != our.size() || !out.commit())
        return 1;
    return 0;
}

}  // namespace qel::cli
