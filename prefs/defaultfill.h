// "Enable Default Fill" and "Default Fill Preferences", and the copy of the
// default values into a new entry.
#pragma once

#include <QObject>

namespace qel {

class MainWindow;

class DefaultFill : public QObject {
    Q_OBJECT
public:
    explicit DefaultFill(MainWindow& window);

    // Disables the main window and shows the values for editing.
    void showPreferences();
    // Copies the six values into the new entry's fields.
    void fillNewEntry();

private:
    MainWindow& window_;
};

}  // namespace qel
