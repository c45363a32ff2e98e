// The Search frame and "Browse Entries".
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

private:
    void criteriaPicked(int index);
    MainWindow& window_;
};

}  // namespace qel
