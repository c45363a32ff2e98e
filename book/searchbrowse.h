// The Search frame, "Find/Search Entry" and "Browse Entries".
#pragma once

#include <QObject>
#include <QString>

namespace qel {

class MainWindow;

// Column searched (and sorted by at the next opening) for each item of the
// criteria list, in list order.
QString criteriaColumn(int index);

class SearchBrowse : public QObject {
    Q_OBJECT
public:
    explicit SearchBrowse(MainWindow& window);

    // Ends on the last entry whose column matches, else on the first entry.
    void search();
    void findSearchEntry();

private:
    void criteriaPicked(int index);
    void showBar();
    MainWindow& window_;
};

}  // namespace qel
