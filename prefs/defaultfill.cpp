/*
 * Both methods call values_ when they need the window, so constructing this object does not create
 * it.
 */
#include "prefs/defaultfill.h"

#include "app/mainform.h"
#include "platform/windowplace.h"
#include "prefs/deffillwindow.h"

#include <utility>

namespace qel {

DefaultFill::DefaultFill(MainForm& form, std::function<DefFillWindow&()> values, QObject* parent)
    : QObject(parent),
      form_(form),
      values_(std::move(values))
{
}

void DefaultFill::showPreferences()
{
    form_.owner()->setEnabled(false);
    showAbove(&values_(), form_.owner());
}

void DefaultFill::fillNewEntry()
{
    // One reference serves the whole loop; empty values are passed on too, not skipped.
    const DefFillWindow& values = values_();
    for (Field field : DefFillWindow::kFields)
        form_.setText(field, values.value(field));
}

}  // namespace qel
