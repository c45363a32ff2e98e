// A book paired with a CardDAV address book through vdirsyncer: where the
// pair's files live, the vdirsyncer configuration that carries its folder of
// cards to and from the server, and what vdirsyncer's complaints mean in
// plain words. The password is never in these files: vdirsyncer fetches it
// with a command, the desktop's keyring (secret-tool) or one the user names.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace qel {

struct ServerPair {
    QString book;  // canonical path
    QString config;  // $XDG_CONFIG_HOME/qeladdress/sync/<key>/vdirsyncer.conf
    QString cards;  // $XDG_DATA_HOME/qeladdress/sync/<key>/cards
    QString status;  // vdirsyncer's own state, beside the sync's
    QString conflicts;  // the sync's conflicts folder
};
// Where the files of a book's pair are, whether it is set up or not.
ServerPair serverPairOf(const QString& canonicalBook);

// Nothing when the address is no http or https URL with a host; error says why.
std::optional<QString> checkedServerUrl(const QString& url, QString& error);

// The secret-tool attributes that name the password of this user at this
// server in the keyring: service qeladdress, account a hash of the two.
QStringList keyringAttributes(const QString& url, const QString& user);

// The vdirsyncer configuration of the pair: its folder of cards with the
// address book at url, the password fetched by passwordCommand (program and
// arguments), and a conflict between the folder and the server resolved by
// conflictCommand (the folder's card wins, the server's is kept whole).
QByteArray vdirsyncerConfig(const ServerPair& pair, const QString& url, const QString& user,
                            const QStringList& passwordCommand, const QStringList& conflictCommand);
// Writes the configuration readable by the user alone; makes the folders.
bool writeServerConfig(const ServerPair& pair, const QByteArray& config, QString& error);

// What a failed vdirsyncer run means, in plain words, from what it wrote on
// standard error.
QString vdirsyncerFailure(const QByteArray& err, const QString& url);
// The URL the pair's configuration names, for messages.
QString configuredUrl(const ServerPair& pair);

}  // namespace qel
