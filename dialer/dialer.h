// The Dial buttons of the main window and the dialer window.
#pragma once

namespace qel {

class MainWindow;

// Connects the Dial buttons and the phone-type double-clicks.
void attachDialer(MainWindow& window);

}  // namespace qel
