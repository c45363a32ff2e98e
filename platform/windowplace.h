// Small helpers that every secondary window uses.
#pragma once

class QColor;
class QWidget;

namespace qel {

// Fills the window's background with one colour.
void fillBackground(QWidget* window, const QColor& colour);
// Shows the window, kept above owner (when there is one), and gives it the
// keyboard.
void showAbove(QWidget* window, QWidget* owner);

}  // namespace qel
