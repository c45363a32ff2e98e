// The book engine: SQLite files holding one table of text columns, and the
// sorted, updatable view of that table that the data control walks.
//
// Nothing outside platform/ includes SQLite or ICU; everything the rest of the
// program needs from them is behind these headers, one concern each:
// engineerror.h (failures), database.h (the connection and its file),
// booklock.h (the mark of a bound book), bookview.h (the sorted view).
#pragma once

#include "engine/bookview.h"
#include "engine/database.h"
#include "engine/engineerror.h"
