// The phone-type options of the two telephone blocks: choosing one stores
// its code and lets that number be dialled; a double-click takes the type
// away again.
#pragma once

#include <QObject>
#include <QString>

namespace qel {

class BookSession;
class Dialogs;
class MainForm;

class PhoneTypes : public QObject {
    Q_OBJECT
public:
    PhoneTypes(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent = nullptr);

    // Option "index" of number 1 or 2 was chosen.
    void chooseType(int number, int index);
    // An option of number 1 or 2 was double-clicked: no type, no dialling.
    void clearType(int number);

private:
    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
};

}  // namespace qel
