// "AutoFill Preferences": the six values a new entry can start with. They
// live only here, for the run.
#pragma once

#include "book/entry.h"

#include <QWidget>

#include <array>
#include <memory>

namespace Ui {
class DefFill;
}

namespace qel {

class DefFillWindow : public QWidget {
    Q_OBJECT
public:
    explicit DefFillWindow(QWidget* parent = nullptr);
    ~DefFillWindow() override;

    // The fields a new entry can start with, in the order they are copied.
    static constexpr std::array<Field, 6> kFields = {Field::City,  Field::State, Field::Zip,
                                                     Field::Area1, Field::Area2, Field::Email};
    // The value this window holds for one of them.
    QString value(Field field) const;

signals:
    // "Done" was pressed.
    void done();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::DefFill> ui_;
};

}  // namespace qel
