// Export and launcher commands of the main window: the entry as text, the
// copy commands, the Edit menu, "Bring Up..." and "Help...".
#pragma once

namespace qel {

class MainWindow;

// Connects the commands to the window's menu items.
void attachExport(MainWindow& window);

}  // namespace qel
