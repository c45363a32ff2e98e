/*
 * Gives screen readers the roles of marked windows and the text and links of a marked browser. Two
 * setters store a property on the widget, register one factory with Qt and discard an unsuitable
 * interface made earlier; the factory then reads the property to choose what to build. The
 * document interface answers text questions through the browser's cursors and lists links as
 * children after the browser's widgets. Link objects are made on demand, replaced when the
 * document or its revision changes, and turn to the document interface for position, window and
 * browser.
 */
#include "gui/widgets/accessibility.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <vector>

namespace qel {

namespace {

const char* const kWindowRole = "qelWindowRole";
const char* const kDocument = "qelAccessibleDocument";

struct Link {
    QString text;
    QString href;
    int start;
    int end;
};

// The links of the document in their order, each a run of anchor text.
std::vector<Link> linksOf(const QTextDocument* document)
{
    std::vector<Link> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            // A link "Open file" whose second word is bold comes as two fragments, say 10 to 15
            // and 15 to 19; equal href and touching positions join them into one link, 10 to 19.
            // Two links to the same target with text between them stay apart, and so does a link
            // running over a paragraph end, since the separator takes up a position.
            if (!links.empty() && links.back().href == format.anchorHref() && links.back().end == start) {
                links.back().text += fragment.text();
                links.back().end = end;
            } else {
                links.push_back({fragment.text(), format.anchorHref(), start, end});
            }
        }
    }
    return links;
}

class DocumentAccessible;

// One link of the help text: no widget of its own.
class LinkAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LinkAccessible(DocumentAccessible* document, Link link) : document_(document), link_(std::move(link)) { }

    bool isValid() const override;
    // With no QObject behind it, a link is known to Qt only by the id it gets when links()
    // registers it.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return link_.text.trimmed();
        if (t == QAccessible::Value)
            return link_.href;
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.linked = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const Link& link() const { return link_; }

private:
    DocumentAccessible* document_;
    Link link_;
};

// The help text: a document with Qt's text interface over its plain text,
// its scroll bars and then its links as children.
class DocumentAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit DocumentAccessible(QTextBrowser* browser) : QAccessibleWidget(browser, QAccessible::Document) { }
    // The links hold a plain pointer to this object, so they must go before it does.
    ~DocumentAccessible() override { dropLinks(); }

    QTextBrowser* browser() const { return static_cast<QTextBrowser*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return browser()->toPlainText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        return s;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + int(links().size()); }
    QAccessibleInterface* child(int index) const override
    {
        // Widgets come first: with three of them, index 4 is the second link. A negative index
        // goes to the base class as well, so the conversion to an unsigned number below never sees
        // a negative value.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto& all = links();
        const std::size_t i = std::size_t(index - widgets);
        return i < all.size() ? QAccessible::accessibleInterface(all[i]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Must number the links as child() does: the place in the list plus the number of widgets.
        const auto& all = links();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (QAccessible::accessibleInterface(all[i]) == child)
                return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text interface, read-only.
    void selection(int, int* start, int* end) const override
    {
        const QTextCursor cursor = browser()->textCursor();
        *start = cursor.selectionStart();
        *end = cursor.selectionEnd();
    }
    int selectionCount() const override { return browser()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override
    {
        QTextCursor cursor = browser()->textCursor();
        cursor.clearSelection();
        browser()->setTextCursor(cursor);
    }
    // The document has the one selection of its cursor, so the index is ignored and addSelection
    // replaces what was selected. The anchor stays at start and the cursor goes to end, which is
    // what cursorPosition then gives.
    void setSelection(int, int start, int end) override
    {
        QTextCursor cursor(browser()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        browser()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return browser()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor(browser()->document());
        cursor.setPosition(position);
        browser()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override { return browser()->toPlainText().mid(start, end - start); }
    // The document counts a closing paragraph separator that is no part of the text: an empty
    // document has 1, reported here as 0.
    int characterCount() const override { return browser()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(browser()->document());
        // The offset is held between 0 and characterCount(), the place after the last character,
        // as a cursor can't stand beyond it. cursorRect answers in viewport coordinates, while
        // accessibility rectangles are in screen coordinates, hence the mapping below.
        cursor.setPosition(qBound(0, offset, characterCount()));
        const QRect r = browser()->cursorRect(cursor);
        return QRect(browser()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return browser()->cursorForPosition(browser()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int) override
    {
        QTextCursor cursor(browser()->document());
        cursor.setPosition(start);
        browser()->setTextCursor(cursor);
        browser()->ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = offset;
        return QString();
    }

    // The links as they stand in the document shown now.
    const std::vector<QAccessible::Id>& links() const
    {
        QTextDocument* document = browser()->document();
        // The list is kept while document and revision are the remembered ones; the null linksOf_
        // makes the first call build it. A rebuild deletes the old link objects, so ids and link
        // interfaces taken before it must not be used afterwards.
        if (document != linksOf_ || document->revision() != revision_) {
            auto* self = const_cast<DocumentAccessible*>(this);
            self->dropLinks();
            for (Link& link : linksOf(document))
                self->links_.push_back(QAccessible::registerAccessibleInterface(new LinkAccessible(self, link)));
            self->linksOf_ = document;
            self->revision_ = document->revision();
        }
        return links_;
    }

private:
    void dropLinks()
    {
        // At the end of the run Qt may have let them go already.
        for (QAccessible::Id id : links_)
            if (QAccessible::accessibleInterface(id))
                QAccessible::deleteAccessibleInterface(id);
        links_.clear();
    }
    std::vector<QAccessible::Id> links_;
    // Becomes null when the document is deleted, so a new document at the same address isn't
    // mistaken for the old one.
    QPointer<QTextDocument> linksOf_;
    int revision_ = -1;
};

bool LinkAccessible::isValid() const
{
    return document_ && document_->isValid();
}

QWindow* LinkAccessible::window() const
{
    return document_->window();
}

QAccessibleInterface* LinkAccessible::parent() const
{
    return document_;
}

QRect LinkAccessible::rect() const
{
    return document_->characterRect(link_.start);
}

void LinkAccessible::doAction(const QString& name)
{
    if (name != pressAction())
        return;
    QTextBrowser* browser = document_->browser();
    // As a click on the link: the browser's own way of following it.
    const QUrl target = browser->source().resolved(QUrl(link_.href));
    // Keep this the last step: with a new page shown, the next call of links() can delete this
    // object.
    browser->setSource(target);
}

// The document mark is looked at first, so on a text browser it wins over a role. An unset
// property reads as an invalid variant, so a role of 0 still counts as set. Returning nullptr
// leaves the widget to Qt's other factories.
QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(kDocument).toBool()) {
        if (auto* browser = qobject_cast<QTextBrowser*>(widget))
            return new DocumentAccessible(browser);
    }
    const QVariant role = object->property(kWindowRole);
    if (role.isValid() && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
    return nullptr;
}

void installFactory()
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
}

// An interface Qt made before the widget was marked goes, so that the next
// question gets the right one: Qt makes one for every change it reports, even
// with no screen reader listening, and widgets report changes as they are
// built.
void forgetEarlierInterface(QWidget* widget, bool (*isRight)(QAccessibleInterface*))
{
    // The property must be set by now. If Qt has no interface yet, this query makes one through
    // factory; an earlier one comes back as it was made, and isRight tells whether it fits the
    // mark.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface && !isRight(iface))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace

void setAccessibleRole(QWidget* window, QAccessible::Role role)
{
    installFactory();
    window->setProperty(kWindowRole, int(role));
    // isRight is a plain function pointer, so the lambda can't capture role and reads it back from
    // the property.
    forgetEarlierInterface(window, [](QAccessibleInterface* iface) {
        return iface->role() == QAccessible::Role(iface->object()->property(kWindowRole).toInt());
    });
}

void exposeAsDocument(QTextBrowser* browser)
{
    installFactory();
    browser->setProperty(kDocument, true);
    forgetEarlierInterface(
        browser, [](QAccessibleInterface* iface) { return dynamic_cast<DocumentAccessible*>(iface) != nullptr; });
}

}  // namespace qel
