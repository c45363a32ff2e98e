// The layout of a book: table "Add" with sixteen text columns.
#pragma once

#include "engine/bookengine.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qel {

inline const QString kBookTable = QStringLiteral("Add");

// The sixteen columns in file order, with their maximum lengths.
const std::vector<ColumnDef>& bookColumns();
QStringList bookColumnNames();
bool isBookColumn(const QString& name);

// A new, empty book at path, left open.
std::unique_ptr<Database> createBookFile(const QString& path);
// The file a book named on the command line is: the name as given, or with
// the default extension ".qel" when it is a bare name that names no file.
QString bookFileName(const QString& book);

}  // namespace qel
