// "AutoFill Preferences": the six values a new entry can start with. They
// live only here, for the run.
#pragma once

#include "core/book/entry.h"
#include "gui/commands/windowfactory.h"

#include <QWidget>

#include <memory>

namespace Ui {
class DefFill;
}

namespace qel {

class DefFillWindow : public QWidget, public DefaultFillView {
    Q_OBJECT
public:
    explicit DefFillWindow(QWidget* parent = nullptr);
    ~DefFillWindow() override;

    QWidget* asWidget() override { return this; }
    // The value this window holds for one of kDefaultFillFields.
    QString value(Field field) const override;

signals:
    // "Done" was pressed.
    void done();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::DefFill> ui_;
};

}  // namespace qel
