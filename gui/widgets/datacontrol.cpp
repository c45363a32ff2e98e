/*
 * Shows one entry of a book session in the marked widgets of its window and moves through the
 * session with four buttons. The first use of the form runs bind(), which lists the widgets and
 * their fields once; showing, reading back and predicting shown text then work from that list.
 * loaded_ keeps the entry last shown, so fields without a widget come back from a read unchanged.
 */
#include "gui/widgets/datacontrol.h"

#include "gui/widgets/boundfields.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVariant>

namespace qel {

namespace {
const char* const kDataField = "dataField";
}

DataControl::DataControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button {
        const char* name;
        const char* text;
        const char* tip;
        DataAction action;
    };
    static const Button kButtons[4] = {
        {"DataFirst", "|<", "First entry", DataAction::MoveFirst},
        {"DataPrevious", "<", "Previous entry", DataAction::MovePrevious},
        {"DataNext", ">", "Next entry", DataAction::MoveNext},
        {"DataLast", ">|", "Last entry", DataAction::MoveLast},
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kButtons[i].name));
        button->setText(QLatin1String(kButtons[i].text));
        button->setToolTip(QLatin1String(kButtons[i].tip));
        button->setAccessibleName(QLatin1String(kButtons[i].tip));
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const DataAction action = kButtons[i].action;
        connect(button, &QToolButton::clicked, this, [this, action] { navigate(action); });
        layout->addWidget(button);
        buttons_[i] = button;
    }
}

DataControl::~DataControl()
{
    // The session keeps a pointer to its form, so it must lose this one before the object dies.
    setSession(nullptr);
}

void DataControl::setSession(BookSession* session)
{
    // The old session is cleared only if this control is still its form; another may have taken
    // the place since.
    if (session_ && &session_->form() == this)
        session_->setForm(nullptr);
    session_ = session;
    if (session_)
        session_->setForm(this);
}

const std::vector<QWidget*>& DataControl::boundWidgets() const
{
    bind();
    return bound_;
}

// Runs once, so the window's widgets must exist and carry their property before the first use, and
// must not be deleted while the control uses them. A widget with an unknown column goes into
// bound_ alone.
void DataControl::bind() const
{
    if (bound_done_)
        return;
    bound_done_ = true;
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        const QString column = w->property(kDataField).toString();
        if (column.isEmpty())
            continue;
        bound_.push_back(w);
        if (const FieldInfo* field = fieldOfColumn(column)) {
            bindings_.push_back({w, field->field});
            shownAs_[static_cast<std::size_t>(field->field)] = boxKind(w);
        }
    }
}

Entry DataControl::shownEntry() const
{
    bind();
    Entry entry = loaded_;
    for (const Binding& b : bindings_)
        entry[b.field] = fieldText(b.widget);
    return entry;
}

Entry DataControl::showEntry(const Entry& entry)
{
    bind();
    loaded_ = entry;
    for (const Binding& b : bindings_)
        setFieldText(b.widget, entry[b.field]);
    // Read back, since a box may change a value: CR LF given to a memo box comes back as one line
    // feed.
    return shownEntry();
}

void DataControl::toShown(Field field, QString& value) const
{
    bind();
    const BoxKind& kind = shownAs_[static_cast<std::size_t>(field)];
    if (kind.isBox)
        toShownText(kind, value);
}

EntryForm::ShownAs DataControl::shownAs(Field field) const
{
    bind();
    const BoxKind& kind = shownAs_[static_cast<std::size_t>(field)];
    if (!kind.isBox)
        return {ShownAs::AsGiven};
    if (kind.multiLine)
        return {ShownAs::MultiLineBox};
    return {ShownAs::LineBox, kind.maxLength};
}

Entry DataControl::asShown(const Entry& entry) const
{
    bind();
    Entry shown = entry;
    for (const Binding& b : bindings_)
        shown[b.field] = shownText(b.widget, entry[b.field]);
    return shown;
}

void DataControl::navigate(DataAction action)
{
    if (!session_)
        return;
    // Clicks arrive here through a signal, and an exception must not travel through Qt's signal
    // delivery, so an EngineError ends here and goes on as a signal.
    try {
        session_->navigate(action);
    } catch (const EngineError& e) {
        emit navigationFailed(action, e);
    }
}

}  // namespace qel
