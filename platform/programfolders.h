// Where the program keeps its files. A program run from its own folder (the
// build tree, a copied program folder) keeps everything beside its
// executable. An installed one (PREFIX/bin/qeladdress with its data in
// PREFIX/share/qeladdress) reads its help file and starters from that data
// folder and keeps each user's preferences and devices in a folder of the
// user's own, since the installed folders belong to the system.
#pragma once

#include <QString>

namespace qel {

struct ProgramFolders {
    QString user;  // qel20.pre, devices/; the current folder
    QString data;  // qelhelp.html, windows/
    // Where the book dialogs start while no book is open: the user's
    // documents for an installed program, never its hidden per-user folder;
    // empty for one run from its own folder, whose dialogs start in the
    // current folder, the program folder.
    QString books;
};

// The folders of a program whose executable lies in executableDir, given the
// user's XDG_DATA_HOME (may be empty), home folder and documents folder.
// Whether a folder can be written decides nothing: root may write everywhere.
ProgramFolders programFolders(const QString& executableDir, const QString& xdgDataHome, const QString& home,
                              const QString& documents = QString());

// The user's documents folder as the desktop names it (xdg-user-dir
// DOCUMENTS, which reads the user's user-dirs.dirs), when that is an existing
// folder; else home.
QString documentsFolder(const QString& home);

// The running program's folders; the user folder is created when missing.
ProgramFolders findProgramFolders();

}  // namespace qel
