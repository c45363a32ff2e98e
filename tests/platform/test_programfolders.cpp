// Where the program keeps its files: beside its executable, unless it is
// installed (PREFIX/bin with PREFIX/share/qeladdress), when each user's files
// go to a folder of the user's own.
#include "platform/programfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qel;

namespace {

struct Case {
    const char* what;
    const char* layout;  // folders to make, ";"-separated; "+" marks a file
    const char* executable;  // the executable's folder
    const char* xdgDataHome;  // "" = unset; relative stays relative
    const char* user;  // expected folders; "~" is the home folder
    const char* data;
};

const Case kCases[] = {
    {"build tree", "build", "build", "/xdg", "build", "build"},
    {"copied program folder, also inside a bin folder", "copy/bin", "copy/bin", "/xdg", "copy/bin", "copy/bin"},
    {"installed, XDG_DATA_HOME set", "usr/bin;usr/share/qeladdress", "usr/bin", "/xdg", "/xdg/qeladdress",
     "usr/share/qeladdress"},
    {"installed, XDG_DATA_HOME unset", "usr/bin;usr/share/qeladdress", "usr/bin", "", "~/.local/share/qeladdress",
     "usr/share/qeladdress"},
    {"installed, XDG_DATA_HOME relative", "usr/bin;usr/share/qeladdress", "usr/bin", "data",
     "~/.local/share/qeladdress", "usr/share/qeladdress"},
    {"installed in a home folder", "home/.local/bin;home/.local/share/qeladdress", "home/.local/bin", "",
     "~/.local/share/qeladdress", "home/.local/share/qeladdress"},
    {"a file named like the data folder is no installation", "usr/bin;usr/share;+usr/share/qeladdress", "usr/bin",
     "/xdg", "usr/bin", "usr/bin"},
};

TEST(ProgramFolders, FollowWhereTheExecutableLies)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString home = root.filePath("home");
        for (const QString& entry : QString::fromLatin1(c.layout).split(';')) {
            if (entry.startsWith('+')) {
                QFile file(root.filePath(entry.mid(1)));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } else {
                ASSERT_TRUE(QDir(root.path()).mkpath(entry));
            }
        }
        const auto expected = [&](const QString& path) {
            if (path.startsWith('~'))
                return home + path.mid(1);
            return path.startsWith('/') ? path : root.filePath(path);
        };
        const ProgramFolders folders =
            programFolders(root.filePath(c.executable), QString::fromLatin1(c.xdgDataHome), home);
        EXPECT_EQ(folders.user, expected(QString::fromLatin1(c.user)));
        EXPECT_EQ(folders.data, expected(QString::fromLatin1(c.data)));
        // Books are the user's documents, never in the hidden per-user
        // folder; a program run from its own folder keeps to it.
        const bool installed = QLatin1String(c.data) != QLatin1String(c.executable);
        EXPECT_EQ(folders.books, installed ? home : QString());
        const ProgramFolders withDocuments =
            programFolders(root.filePath(c.executable), QString::fromLatin1(c.xdgDataHome), home, "/papers");
        EXPECT_EQ(withDocuments.books, installed ? QString("/papers") : QString());
    }
}

// The documents folder as the real xdg-user-dir reads it from the user's
// user-dirs.dirs, in the form xdg-user-dirs-update writes it; home whenever
// that names no folder or cannot be asked.
TEST(ProgramFolders, DocumentsFolderIsTheDesktopsOrHome)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath("home");
    ASSERT_TRUE(QDir(root.path()).mkpath("home/.config"));
    ASSERT_TRUE(QDir(root.path()).mkpath("home/Dokumente"));
    ASSERT_TRUE(QDir(root.path()).mkpath("elsewhere/papers"));
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("HOME", home.toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    struct Dirs {
        const char* what;
        const char* dirs;  // user-dirs.dirs; nullptr: none
        QString expected;
    };
    const Dirs cases[] = {
        {"in the home folder", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente"},
        {"anywhere", nullptr, root.filePath("elsewhere/papers")},
        {"a folder that is not there", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", home},
        {"no documents folder set", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home},
        {"no user-dirs.dirs", "", home},
    };
    for (const Dirs& c : cases) {
        SCOPED_TRACE(c.what);
        QFile dirs(home + "/.config/user-dirs.dirs");
        if (c.dirs && !*c.dirs) {
            dirs.remove();
        } else {
            ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
            dirs.write(c.dirs ? QByteArray("# written by xdg-user-dirs-update\n") + c.dirs
                              : "XDG_DOCUMENTS_DIR=\"" + root.filePath("elsewhere/papers").toUtf8() + "\"\n");
            dirs.close();
        }
        EXPECT_EQ(documentsFolder(home).toStdString(), c.expected.toStdString());
    }
    // Without xdg-user-dir on the PATH.
    qputenv("PATH", root.filePath("elsewhere").toLocal8Bit());
    EXPECT_EQ(documentsFolder(home).toStdString(), home.toStdString());
    qputenv("PATH", savedPath);
    qputenv("HOME", savedHome);
    if (!savedConfig.isNull())
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

// Root may write everywhere, and a user may own a whole prefix: an installed
// program whose folders can be written still keeps the user's files apart,
// and a program folder that cannot be written is still the program folder.
TEST(ProgramFolders, WritePermissionDecidesNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("usr/bin"));
    ASSERT_TRUE(QDir(root.path()).mkpath("usr/share/qeladdress"));
    ASSERT_TRUE(QDir(root.path()).mkpath("copy"));
    QFile::setPermissions(root.filePath("copy"), QFile::ReadOwner | QFile::ExeOwner);

    const ProgramFolders installed = programFolders(root.filePath("usr/bin"), "/xdg", root.filePath("home"));
    EXPECT_EQ(installed.user, QString("/xdg/qeladdress"));
    const ProgramFolders copy = programFolders(root.filePath("copy"), "/xdg", root.filePath("home"));
    EXPECT_EQ(copy.user, root.filePath("copy"));
    EXPECT_EQ(copy.data, root.filePath("copy"));
    QFile::setPermissions(root.filePath("copy"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
