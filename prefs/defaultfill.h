// "Default Fill Preferences", and the copy of the default values into a new
// entry ("Enable Default Fill" is its own check mark and nothing more).
#pragma once

#include <QObject>

#include <functional>

namespace qel {

class DefFillWindow;
class MainForm;

class DefaultFill : public QObject {
    Q_OBJECT
public:
    // values: the default-fill window, made on its first reference.
    DefaultFill(MainForm& form, std::function<DefFillWindow&()> values, QObject* parent = nullptr);

    // Disables the main window and shows the values for editing.
    void showPreferences();
    // Copies the six values into the new entry's fields.
    void fillNewEntry();

private:
    MainForm& form_;
    std::function<DefFillWindow&()> values_;
};

}  // namespace qel
