// Another program saving one entry of a book, for the tests of two programs
// on one book:
//   qel_book_writer BOOK LASTNAME COLUMN VALUE COUNT
// Shows the entry with that last name and saves COUNT times, as fast as it
// can, the value (followed by the number of the save when COUNT > 1) in the
// column. A save that finds the entry changed by another program is made
// again (the other values are shown then, this one stays as typed), as a user
// who keeps what was typed does. Prints "saved N" at the
// end; a failed save is printed on standard error and ends the program with
// status 1.
//   qel_book_writer BOOK LASTNAME --replace NEWLASTNAME
// Deletes the entry with that last name and adds one with only the new last
// name (SQLite gives it the deleted one's row id when that was the highest).
// Prints "replaced".
#include "core/book/booksession.h"

#include <QCoreApplication>

#include <cstdio>

using namespace qel;

namespace {

int replace(BookSession& session, PlainForm& form, const QString& lastName)
{
    session.deleteCurrent();
    session.addNew();
    form.entry = Entry();
    form.entry.lastName = lastName;
    session.update();
    std::printf("replaced\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool replacing = args.size() == 5 && args[3] == QLatin1String("--replace");
    if (args.size() != 6 && !replacing)
        return 2;
    const FieldInfo* field = replacing ? nullptr : fieldOfColumn(args[3]);
    const int count = replacing ? 1 : args[5].toInt();
    if ((!replacing && field == nullptr) || count < 1)
        return 2;
    BookSession session;
    auto& form = static_cast<PlainForm&>(session.form());
    int saved = 0;
    try {
        session.open(args[1], QStringLiteral("LastName"));
        if (form.entry.lastName != args[2] && !session.findNext(QStringLiteral("LastName"), args[2]))
            return 3;
        if (replacing)
            return replace(session, form, args[4]);
        for (; saved < count; ++saved) {
            form.entry.*(field->value) = count > 1 ? args[4] + QString::number(saved) : args[4];
            // Each refused save means the other program saved meanwhile.
            for (int tries = 1;; ++tries) {
                try {
                    session.update();
                    break;
                } catch (const ChangedElsewhere&) {
                    if (tries == 1000)
                        throw;
                }
            }
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "after %d saves: %s\n", saved, e.what());
        return 1;
    }
    std::printf("saved %d\n", saved);
    return 0;
}
