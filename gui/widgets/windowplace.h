// Small helpers that every secondary window uses.
#pragma once

#include <QObject>

class QColor;
class QWidget;

namespace qel {

// Fills the window's background with one colour.
void fillBackground(QWidget* window, const QColor& colour);
// Shows the window, kept above owner (when there is one), and gives it the
// keyboard.
void showAbove(QWidget* window, QWidget* owner);

// Draws the shown window now, before the work that follows keeps the event
// loop away: waits briefly for the window system to show it, then paints.
void drawNow(QWidget* window);

// Enter (and the keypad's Enter) presses the command button that has the
// keyboard focus, in every window, as on the platform the program comes
// from; Qt does that only in dialogs. Installed on the application while it
// lives.
class EnterPressesButtons : public QObject {
public:
    explicit EnterPressesButtons(QObject* parent = nullptr);
    ~EnterPressesButtons() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qel
