/*
 * Reads the default values from the default-fill window's view at each call and keeps no copy of
 * its own.
 */
#include "gui/commands/defaultfill.h"

#include "core/prefs/defaultfill.h"
#include "gui/commands/mainform.h"
#include "gui/commands/windowfactory.h"
#include "gui/widgets/windowplace.h"

#include <QWidget>

namespace qel {

DefaultFill::DefaultFill(MainForm& form, WindowFactory& windows, QObject* parent)
    : QObject(parent),
      form_(form),
      windows_(windows)
{
}

void DefaultFill::showPreferences()
{
    form_.owner()->setEnabled(false);
    showAbove(windows_.defaultFillView().asWidget(), form_.owner());
}

// Called between the session's addNew() and takeBaseline(), so the filled values belong to the
// baseline and don't count as typing.
void DefaultFill::fillNewEntry()
{
    const DefaultFillView& values = windows_.defaultFillView();
    for (Field field : kDefaultFillFields)
        form_.setText(field, values.value(field));
}

}  // namespace qel
