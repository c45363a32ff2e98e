// What the commands may do with the main window: show and read the entry's
// fields, and set the few states of its controls that a command decides. The
// command classes get this (with the session, the preferences and the
// dialogs), never the window itself.
#pragma once

#include "core/book/booksession.h"
#include "core/book/entry.h"

#include <QString>

class QWidget;

namespace qel {

class MainForm {
public:
    virtual ~MainForm() = default;

    // The window, as the owner of a command's boxes and dialogs and the one
    // that is disabled, minimised and restored around secondary windows.
    virtual QWidget* owner() = 0;

    // What the control of a field shows now, typed changes included, and the
    // program's own write into it.
    virtual QString text(Field field) const = 0;
    virtual void setText(Field field, const QString& text) = 0;
    // The field the focus code names (the search box included); nullptr when
    // it names none.
    virtual QWidget* focusTarget() const = 0;

    // The search criteria's column (the hidden Crit) and the search pattern.
    virtual QString sortColumn() const = 0;
    virtual QString searchPattern() const = 0;
    // The file line: "File: " and the book's path.
    virtual QString fileLine() const = 0;
    virtual void showFileLine(const QString& path) = 0;
    // The default book opened at start-up (the hidden FileNameBox).
    virtual void setDefaultBookPath(const QString& path) = 0;
    // Where a book file dialog starts; empty: the current folder.
    virtual QString bookFolder() const = 0;

    // Every enabled and shown state that follows the session's state. The
    // window applies it itself as the session reports; a command calls it only
    // where the display must run ahead of the session.
    virtual void applyState(BookSession::State state) = 0;
    // "Add New Entry" stays off until a book is bound (a start without one).
    virtual void disableAdding() = 0;

    virtual void focusLastName() = 0;
    virtual void focusCriteria() = 0;
    // "Browse Entries" carries its check mark; the navigation bar.
    virtual bool isBrowsing() const = 0;
    virtual void showNavigationBar(bool shown) = 0;
    // "Enable Default Fill" carries its check mark.
    virtual bool isDefaultFillEnabled() const = 0;

    // The Dial button of number 1 or 2, and both shown or hidden.
    virtual void enableDial(int number, bool enabled) = 0;
    virtual void showDialButtons(bool shown) = 0;
    // The user's own item of "Bring Up..." takes the program name of the
    // preferences as they stand now.
    virtual void showUserProgramCaption() = 0;

    // Opens the help file at context 0. Throws HelpError when the viewer
    // cannot serve the request.
    virtual void Help(qint32 context) = 0;
};

}  // namespace qel
