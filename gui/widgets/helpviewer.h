// The help viewer: an in-program window that shows the help file.
#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>

#include <stdexcept>

class QTextBrowser;
class QWidget;

namespace qel {

class HelpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HelpViewer {
public:
    enum Command {
        ShowTopic = 1,
        ShowFile = 9
    };
    virtual ~HelpViewer() = default;
    // One request to the viewer. active: the program's active window (the
    // viewer refuses a request without one). data: the context number of
    // ShowTopic; ignored by ShowFile. Throws HelpError when it cannot serve.
    virtual void request(QWidget* active, const QString& helpFile, int command, qint32 data) = 0;
};

class BrowserHelpViewer : public HelpViewer {
public:
    ~BrowserHelpViewer() override;
    void request(QWidget* active, const QString& helpFile, int command, qint32 data) override;
    // The help window, and the text in it; nullptr before the first request.
    QWidget* window() const { return window_; }
    QTextBrowser* browser() const { return browser_; }

private:
    QPointer<QWidget> window_;
    QPointer<QTextBrowser> browser_;
};

}  // namespace qel
