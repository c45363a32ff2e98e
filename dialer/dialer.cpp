#include "dialer/dialer.h"

namespace qel {

void attachDialer(MainWindow&) {}

}  // namespace qel
