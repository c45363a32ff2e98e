#include "gui/commands/contactsin.h"

#include "core/book/booksession.h"
#include "core/contacts/contactimport.h"
#include "core/contacts/importsummary.h"
#include "gui/commands/bookfiles.h"
#include "gui/commands/mainform.h"
#include "gui/commands/savefailure.h"
#include "gui/widgets/busypointer.h"
#include "gui/widgets/dialogs.h"

#include <QFileInfo>

namespace qel {

namespace {

const QString kTitle = QStringLiteral("Import Contacts");

// The one place the window calls the import: it may grow parameters.
ImportReport runImport(ContactFormat format, const QString& file, const QString& book)
{
    const BusyPointer busy;
    return importContacts(format, file, book);
}

}  // namespace

ContactsIn::ContactsIn(BookSession& session, Dialogs& dialogs, MainForm& form, BookFiles& bookFiles, QObject* parent)
    : QObject(parent),
      session_(session),
      dialogs_(dialogs),
      form_(form),
      bookFiles_(bookFiles)
{
}

void ContactsIn::tell(const QString& text)
{
    dialogs_.notice(form_.owner(), kTitle, text);
}

void ContactsIn::importFiles(const QStringList& paths)
{
    waiting_ += paths;
    if (running_)
        return;
    running_ = true;
    // A book picked while none was open serves every file of the run.
    QString chosenBook;
    while (!waiting_.isEmpty()) {
        if (!importFile(waiting_.takeFirst(), chosenBook))
            waiting_.clear();
    }
    running_ = false;
}

QString ContactsIn::askForBook()
{
    for (;;) {
        const FileAnswer answer = dialogs_.saveFile(form_.owner(), bookFileRequest(QStringLiteral("Import Into Book")));
        if (answer.kind == FileAnswer::Chosen)
            return answer.path;
        if (answer.kind == FileAnswer::Cancelled)
            return {};
        tell(QStringLiteral("Invalid File Name."));
    }
}

bool ContactsIn::importFile(const QString& file, QString& chosenBook)
{
    const std::optional<ContactFormat> format = formatOfFileName(file);
    if (!format) {
        tell(QStringLiteral("%1 is not a contacts file: QelAddress imports vCard files (.vcf, .vcard) and CSV "
                            "files (.csv).")
                 .arg(file));
        return true;
    }
    // Counted before anything is asked or written; a file that cannot be
    // read needs no book.
    ContactCount count;
    {
        const BusyPointer busy;
        count = countContacts(*format, file);
    }
    if (!count.failure.isEmpty()) {
        tell(count.failure);
        return true;
    }

    QString book = session_.hasBook() ? session_.path() : chosenBook;
    if (book.isEmpty()) {
        book = askForBook();
        if (book.isEmpty())
            return false;
        chosenBook = book;
    }
    const QString into =
        QFileInfo::exists(book) ? QStringLiteral("the book %1").arg(book) : QStringLiteral("the new book %1").arg(book);
    if (dialogs_.message(
            form_.owner(), BoxIcon::Question, BoxButtons::YesNo, kTitle,
            QStringLiteral("Import %1 from %2 into %3?").arg(plural(count.contacts, "contact", "contacts"), file, into))
        != BoxAnswer::Yes)
        return true;

    // What was typed goes into the book first, as any move saves it; then
    // the session lets the book go, since an import refuses a book that a
    // program has open.
    try {
        session_.saveChanged();
    } catch (const EngineError& e) {
        tellSaveFailure(dialogs_, form_.owner(), session_, kTitle,
                        QStringLiteral("The entry shown could not be saved, so nothing was imported: %1"), e);
        return false;
    }
    const QString wasOpen = session_.path();
    const QString sortColumn = session_.hasBook() ? session_.sortColumn() : form_.sortColumn();
    session_.close();

    const ImportReport report = runImport(*format, file, book);

    // The book comes back in its order with the new entries; after a
    // failure, the book that was open comes back as it was.
    const QString reopen = report.failure.isEmpty() ? report.bookPath : wasOpen;
    QString reopenFailure;
    if (!reopen.isEmpty()) {
        try {
            bookFiles_.OpenBook(reopen, sortColumn);
        } catch (const EngineError& e) {
            reopenFailure = fileFailureText(e.kind());
        }
    }
    if (!report.failure.isEmpty()) {
        tell(report.failure);
    } else {
        QString summary = importSummary(report, *format, file);
        if (summary.endsWith(QLatin1Char('\n')))
            summary.chop(1);
        tell(summary);
    }
    if (!reopenFailure.isEmpty())
        tell(reopenFailure);
    return true;
}

}  // namespace qel
