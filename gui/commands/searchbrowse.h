// The Search frame, "Find/Search Entry" and "Browse Entries".
#pragma once

#include <QObject>
#include <QString>

namespace qel {

class BookSession;
class Dialogs;
class MainForm;

// Column searched (and sorted by at the next opening) for each item of the
// criteria list, in list order.
QString criteriaColumn(int index);

class SearchBrowse : public QObject {
    Q_OBJECT
public:
    SearchBrowse(BookSession& session, Dialogs& dialogs, MainForm& form, QObject* parent = nullptr);

    // Ends on the last entry whose column matches, else on the first entry.
    void search();
    void findSearchEntry();
    // "Browse Entries", whose check mark has just flipped.
    void browseEntries();

private:
    BookSession& session_;
    Dialogs& dialogs_;
    MainForm& form_;
};

}  // namespace qel
