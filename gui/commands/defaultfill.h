// "Default Fill Preferences", and the copy of the default values into a new
// entry ("Enable Default Fill" is its own check mark and nothing more).
#pragma once

#include <QObject>

namespace qel {

class MainForm;
class WindowFactory;

class DefaultFill : public QObject {
    Q_OBJECT
public:
    // The default-fill window comes from windows, made on its first reference.
    DefaultFill(MainForm& form, WindowFactory& windows, QObject* parent = nullptr);

    // Disables the main window and shows the values for editing.
    void showPreferences();
    // Copies the six values into the new entry's fields.
    void fillNewEntry();

private:
    MainForm& form_;
    WindowFactory& windows_;
};

}  // namespace qel
