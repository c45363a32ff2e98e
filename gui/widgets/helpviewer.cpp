/*
 * Serves help requests in one window, built by the first request and reused by later ones. A
 * request passes its checks before a widget is made or changed, so a refused one throws and leaves
 * the viewer as it was. If the window is destroyed, both QPointers turn null and the next request
 * builds it again.
 */
#include "gui/widgets/helpviewer.h"

#include "gui/widgets/accessibility.h"

#include <QFileInfo>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace qel {

BrowserHelpViewer::~BrowserHelpViewer()
{
    // The window has no parent to delete it; the browser goes with it as its child. Deleting a
    // null pointer does nothing.
    delete window_;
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

    if (!window_) {
        // A window of its own around the text, so that a screen reader finds
        // a frame with a document in it.
        window_ = new QWidget;
        window_->setObjectName(QStringLiteral("HelpViewer"));
        window_->setWindowTitle(QStringLiteral("QelAddress Help"));
        setAccessibleRole(window_, QAccessible::Window);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = new QTextBrowser(window_);
        browser_->setObjectName(QStringLiteral("HelpText"));
        browser_->setAccessibleName(QStringLiteral("Help text"));
        browser_->setOpenExternalLinks(false);
        exposeAsDocument(browser_);
        layout->addWidget(browser_);
        window_->resize(560, 480);
    }
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    // A page already loaded is not read again, so an edit to the file under the same path does not
    // show.
    if (browser_->source() != url)
        browser_->setSource(url);
    // Topic 12 scrolls to the anchor named "12".
    if (command == ShowTopic)
        browser_->scrollToAnchor(QString::number(data));
    else
        browser_->verticalScrollBar()->setValue(0);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace qel
