// The keyboard of a group of option buttons as on the desktop the program
// comes from: Tab enters the group on its selected button, or on the first
// when none is selected, and the arrow keys move within the group and select
// as they go; a selection by arrow is a click, with the click's handling.
#pragma once

#include <QObject>

#include <vector>

class QAbstractButton;

namespace qel {

class OptionGroup : public QObject {
    Q_OBJECT
public:
    // buttons: the group in its order, the first first.
    OptionGroup(std::vector<QAbstractButton*> buttons, QObject* parent);

    // The button Tab enters the group on.
    QAbstractButton* tabStop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Qt keeps the button that last had the focus as the group's tab stop;
    // this puts it back on the selected one.
    void placeTabStop();
    bool step(QAbstractButton* from, int direction);

    std::vector<QAbstractButton*> buttons_;
};

}  // namespace qel
