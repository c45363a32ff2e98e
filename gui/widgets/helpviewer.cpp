#include "gui/widgets/helpviewer.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>

namespace qel {

BrowserHelpViewer::~BrowserHelpViewer()
{
    delete browser_;
}

void BrowserHelpViewer::request(QWidget* active, const QString& helpFile, int command, qint32 data)
{
    if (!active)
        throw HelpError("There is no active window to show the help for.");
    if (command != ShowFile && command != ShowTopic)
        throw HelpError("The help viewer does not know request " + std::to_string(command) + ".");
    const QFileInfo info(helpFile);
    if (!info.isFile() || !info.isReadable())
        throw HelpError("The help file " + helpFile.toStdString() + " cannot be read.");

    if (!browser_) {
        browser_ = new QTextBrowser;
        browser_->setObjectName(QStringLiteral("HelpViewer"));
        browser_->setWindowTitle(QStringLiteral("QelAddress Help"));
        browser_->setOpenExternalLinks(false);
        browser_->resize(560, 480);
    }
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (browser_->source() != url)
        browser_->setSource(url);
    if (command == ShowTopic)
        browser_->scrollToAnchor(QString::number(data));
    else
        browser_->verticalScrollBar()->setValue(0);
    browser_->show();
    browser_->raise();
    browser_->activateWindow();
}

}  // namespace qel
