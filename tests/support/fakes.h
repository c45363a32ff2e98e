// Test doubles of the platform services: dialogs answered from a queue, each
// box recorded; a help viewer that records its requests.
#pragma once

#include "gui/widgets/dialogs.h"
#include "gui/widgets/helpviewer.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace qel::test {

struct ShownBox {
    BoxIcon icon;
    BoxButtons buttons;
    QString title;
    QString text;
    bool operator==(const ShownBox& o) const
    {
        return icon == o.icon && buttons == o.buttons && title == o.title && text == o.text;
    }
};

struct ShownFileDialog {
    bool save;
    FileRequest request;
};

class FakeDialogs : public Dialogs {
public:
    std::deque<BoxAnswer> answers;  // for Yes/No boxes; OK boxes need none
    std::deque<FileAnswer> files;  // for file dialogs; empty means cancel
    std::vector<ShownBox> boxes;
    // For each box: whether the busy pointer was up while it was shown.
    std::vector<bool> busyAtBox;
    std::vector<ShownFileDialog> fileDialogs;

    BoxAnswer message(QWidget*, BoxIcon icon, BoxButtons buttons, const QString& title, const QString& text) override
    {
        boxes.push_back({icon, buttons, title, text});
        const QCursor* cursor = QGuiApplication::overrideCursor();
        busyAtBox.push_back(cursor && cursor->shape() == Qt::WaitCursor);
        if (buttons == BoxButtons::Ok)
            return BoxAnswer::Ok;
        if (answers.empty())
            return BoxAnswer::No;
        const BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    FileAnswer saveFile(QWidget*, const FileRequest& request) override { return nextFile(true, request); }
    FileAnswer openFile(QWidget*, const FileRequest& request) override { return nextFile(false, request); }

private:
    FileAnswer nextFile(bool save, const FileRequest& request)
    {
        fileDialogs.push_back({save, request});
        if (files.empty())
            return {FileAnswer::Cancelled, {}};
        const FileAnswer a = files.front();
        files.pop_front();
        return a;
    }
};

struct HelpRequest {
    QString helpFile;
    int command;
    qint32 data;
    bool hourglass;  // the wait pointer was up during the request
    bool hadActiveWindow;
};

class FakeHelpViewer : public HelpViewer {
public:
    std::vector<HelpRequest> requests;
    bool fail = false;
    void request(QWidget* active, const QString& helpFile, int command, qint32 data) override
    {
        const QCursor* cursor = QApplication::overrideCursor();
        requests.push_back({helpFile, command, data, cursor && cursor->shape() == Qt::WaitCursor, active != nullptr});
        if (fail)
            throw HelpError("The help viewer is not there.");
    }
};

}  // namespace qel::test
