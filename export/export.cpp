#include "export/export.h"

namespace qel {

void attachExport(MainWindow&) {}

}  // namespace qel
