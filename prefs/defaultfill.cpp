#include "prefs/defaultfill.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "platform/windowplace.h"
#include "prefs/deffillwindow.h"


namespace qel {

DefaultFill::DefaultFill(MainWindow& window) : QObject(&window), window_(window)
{
    // "Enable Default Fill" is its own check mark and nothing more.
    connect(window.ui().Menu19, &QAction::triggered, this, &DefaultFill::showPreferences);
}

void DefaultFill::showPreferences()
{
    window_.setEnabled(false);
    showAbove(&window_.app().defFillWindow(), &window_);
}

void DefaultFill::fillNewEntry()
{
    Ui::DefFill& values = window_.app().defFillWindow().ui();
    Ui::QelAddress& ui = window_.ui();
    const std::pair<FieldEdit*, FieldEdit*> copies[] = {
        {values.DefFillCity, ui.FldCity},   {values.DefFillState, ui.FldState},
        {values.DefFillZip, ui.FldZip},     {values.DefFillArea1, ui.FldArea1},
        {values.DefFillArea2, ui.FldArea2}, {values.DefFillEmail, ui.FldEmail},
    };
    for (const auto& [from, to] : copies)
        to->setText(from->text());
}

}  // namespace qel
