#include "app/app.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QelAddress"));
    qel::useProgramFont();

    qel::QtDialogs dialogs;
    qel::BrowserHelpViewer help;
    qel::App app({&dialogs, &help, QCoreApplication::applicationDirPath()});
    app.start();
    return QApplication::exec();
}
