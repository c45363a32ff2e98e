// "About QelAddress 2.0": a picture, a thank-you text and one button.
#pragma once

#include "ui_aboutwindow.h"

#include <QWidget>

namespace qel {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    Ui::About& ui() { return ui_; }

signals:
    // The window was left, by its button or by a close request.
    void left();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::About ui_;
};

}  // namespace qel
