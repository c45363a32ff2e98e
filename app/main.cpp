#include "app/app.h"
#include "app/commandline.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"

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
    qel::App app({&dialogs, &help, QCoreApplication::applicationDirPath()});
    app.start();
    return QApplication::exec();
}
