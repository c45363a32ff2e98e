#include "app/app.h"
#include "cli/commandline.h"
#include "gui/commands/contactsin.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"
#include "platform/programfolders.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Files handed over by a file manager (the desktop entry's %F gives full
// paths) or contacts files named alone: the window imports them. Anything
// else is the command line's.
bool namesOnlyFiles(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg.startsWith(QLatin1Char('-')) || (!arg.startsWith(QLatin1Char('/')) && !qel::formatOfFileName(arg)))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!namesOnlyFiles(argc, argv) && qel::isCommandLine(argc, argv))
        return qel::runCommandLine(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelAddress"));
    qel::useProgramFont();

    // Qt has taken its own options; the rest are files, made absolute before
    // the program moves into its own folder.
    QStringList files;
    for (const QString& arg : QApplication::arguments().mid(1))
        if (!arg.startsWith(QLatin1Char('-')))
            files << QFileInfo(arg).absoluteFilePath();

    qel::QtDialogs dialogs;
    qel::BrowserHelpViewer help;
    const qel::ProgramFolders folders = qel::findProgramFolders();
    qel::App app({&dialogs, &help, folders.user, folders.data, folders.books});
    app.start(files);
    return QApplication::exec();
}
