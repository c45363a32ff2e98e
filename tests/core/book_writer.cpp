// Another program saving one entry of a book, for the tests of two programs
// on one book:
//   qel_book_writer BOOK LASTNAME COLUMN VALUE COUNT
// Shows the entry with that last name and saves COUNT times, as fast as it
// can, the value (followed by the number of the save when COUNT > 1) in the
// column. Prints "saved N" at the end; a failed save is printed on standard
// error and ends the program with status 1.
#include "core/book/booksession.h"

#include <QCoreApplication>

#include <cstdio>

using namespace qel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    const FieldInfo* field = fieldOfColumn(args[3]);
    const int count = args[5].toInt();
    if (field == nullptr || count < 1)
        return 2;
    BookSession session;
    auto& form = static_cast<PlainForm&>(session.form());
    int saved = 0;
    try {
        session.open(args[1], QStringLiteral("LastName"));
        if (form.entry.lastName != args[2] && !session.findNext(QStringLiteral("LastName"), args[2]))
            return 3;
        for (; saved < count; ++saved) {
            form.entry.*(field->value) = count > 1 ? args[4] + QString::number(saved) : args[4];
            session.update();
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "after %d saves: %s\n", saved, e.what());
        return 1;
    }
    std::printf("saved %d\n", saved);
    return 0;
}
