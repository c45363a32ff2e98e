// "About QelAddress 2.0": a picture, a thank-you text and one button.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class About;
}

namespace qel {

class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    ~AboutWindow() override;

signals:
    // The window was left, by its button or by a close request.
    void left();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::About> ui_;
};

}  // namespace qel
