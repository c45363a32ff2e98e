// Message boxes and the common file dialog, behind one interface so that
// tests can answer them and check what was shown.
#pragma once

#include <QString>

class QWidget;

namespace qel {

enum class BoxIcon {
    Exclamation,
    Question,
    Stop,
    Information,
    None
};
enum class BoxButtons {
    Ok,
    YesNo,
    // Yes and No with No as the default, for a question whose Yes gives up
    // something: Enter alone must not.
    YesNoDefaultNo
};
enum class BoxAnswer {
    Ok,
    Yes,
    No
};

// A file dialog as the commands prepare it. The filter uses the
// "Description|pattern|" form of the commands: description, bar, pattern,
// repeated, with a trailing bar.
struct FileRequest {
    QString title;
    QString fileName;
    QString filter;
    QString defaultExtension;
    QString folder{};  // where the dialog starts; empty: the current folder
};

struct FileAnswer {
    enum Kind {
        Cancelled,
        Chosen,
        InvalidName
    };
    Kind kind = Cancelled;
    QString path;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual BoxAnswer message(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                              const QString& text) = 0;
    virtual FileAnswer saveFile(QWidget* parent, const FileRequest& request) = 0;
    virtual FileAnswer openFile(QWidget* parent, const FileRequest& request) = 0;

    // The usual box for refusals and notices: exclamation icon, OK.
    void notice(QWidget* parent, const QString& title, const QString& text)
    {
        message(parent, BoxIcon::Exclamation, BoxButtons::Ok, title, text);
    }
};

// The real dialogs: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    BoxAnswer message(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                      const QString& text) override;
    FileAnswer saveFile(QWidget* parent, const FileRequest& request) override;
    FileAnswer openFile(QWidget* parent, const FileRequest& request) override;
};

// The width a window needs to show its whole title in its title bar; a
// message box is never narrower.
int titleBarWidth(const QString& title);

// "QelAddress Files (*.qel)|*.qel|" -> "QelAddress Files (*.qel)" in the
// file dialog's own form; one filter per description/pattern pair.
QString toDialogFilter(const QString& barFilter);
// A typed name without an extension receives the default one.
QString withDefaultExtension(const QString& path, const QString& extension);

}  // namespace qel
