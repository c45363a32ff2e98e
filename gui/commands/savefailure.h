// How a command tells that the entry shown could not be saved.
#pragma once

#include "engine/engineerror.h"

#include <QString>

class QWidget;

namespace qel {

class BookSession;
class Dialogs;

// Shows why the save failed: text holds %1 for the engine's words. When
// another program has changed the entry (ChangedElsewhere), asks instead
// whether to keep what was typed; No shows the other program's values. When
// another program has deleted the entry, asks whether to add what was typed
// as a new entry; No keeps it in the boxes.
void tellSaveFailure(Dialogs& dialogs, QWidget* owner, BookSession& session, const QString& title, const QString& text,
                     const EngineError& error);

}  // namespace qel
