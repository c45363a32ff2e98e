// "Add New Entry", "Update Entry" and "Delete Current Entry".
#pragma once

#include <QObject>

namespace qel {

class BookSession;
class DefaultFill;
class Dialogs;
class MainForm;

class EntryEditing : public QObject {
    Q_OBJECT
public:
    EntryEditing(BookSession& session, Dialogs& dialogs, MainForm& form, DefaultFill& defaultFill,
                 QObject* parent = nullptr);

    void addNewEntry();
    void updateEntry();
    void deleteCurrentEntry();

private:
    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
    DefaultFill& defaultFill_;
};

}  // namespace qel
