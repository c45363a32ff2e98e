#include "app/app.h"
#include "cli/commandline.h"
#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"
#include "platform/programfolders.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    if (qel::isCommandLine(argc, argv))
        return qel::runCommandLine(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelAddress"));
    qel::useProgramFont();

    qel::QtDialogs dialogs;
    qel::BrowserHelpViewer help;
    const qel::ProgramFolders folders = qel::findProgramFolders();
    qel::App app({&dialogs, &help, folders.user, folders.data, folders.books});
    app.start();
    return QApplication::exec();
}
