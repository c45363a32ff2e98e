// "Add New Entry", "Update Entry" and "Delete Current Entry".
#pragma once

#include <QObject>

namespace qel {

class MainWindow;

class EntryEditing : public QObject {
    Q_OBJECT
public:
    explicit EntryEditing(MainWindow& window);

    void addNewEntry();
    void updateEntry();
    void deleteCurrentEntry();

private:
    MainWindow& window_;
};

}  // namespace qel
