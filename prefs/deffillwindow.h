// "AutoFill Preferences": the six values a new entry can start with. They
// live only here, for the run.
#pragma once

#include "ui_deffill.h"

#include <QWidget>

namespace qel {

class DefFillWindow : public QWidget {
    Q_OBJECT
public:
    explicit DefFillWindow(QWidget* parent = nullptr);
    Ui::DefFill& ui() { return ui_; }

signals:
    // "Done" was pressed.
    void done();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::DefFill ui_;
};

}  // namespace qel
