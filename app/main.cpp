#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/programfolders.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelAddress"));
    qel::useProgramFont();

    qel::QtDialogs dialogs;
    qel::BrowserHelpViewer help;
    const qel::ProgramFolders folders = qel::findProgramFolders();
    qel::App app({&dialogs, &help, folders.user, folders.data});
    app.start();
    return QApplication::exec();
}
