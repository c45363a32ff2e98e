// A program saving entries into a book without end, for the crash test:
//   qel_crash_saver BOOK FIRST
// Adds entries with the last names "Saved FIRST", "Saved FIRST+1", ... and
// after every third one sets the first entry's city to the same number. Each
// save is confirmed on standard output ("add N" or "city N") only once the
// engine has returned from it.
#include "core/book/bookschema.h"
#include "engine/bookengine.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

void confirm(const std::string& line)
{
    const std::string text = line + "\n";
    // write() and nothing buffered: what is confirmed has left the process.
    if (::write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    long long n = std::atoll(argv[2]);
    try {
        auto db = qel::Database::open(path);
        qel::BookView view(*db, qel::kBookTable, qel::bookColumnNames(), QStringLiteral("LastName"));
        const int last = qel::bookColumnNames().indexOf(QStringLiteral("LastName"));
        const int city = qel::bookColumnNames().indexOf(QStringLiteral("City"));
        confirm("ready");
        for (;; ++n) {
            QStringList values(qel::bookColumnNames().size(), QString());
            values[last] = QStringLiteral("Saved %1").arg(n);
            values[city] = QStringLiteral("x");
            view.addNew();
            view.update(values);
            confirm("add " + std::to_string(n));
            if (n % 3 == 0) {
                view.moveFirst();
                QStringList first = view.currentValues();
                first[city] = QString::number(n);
                view.update(first);
                confirm("city " + std::to_string(n));
            }
        }
    } catch (const qel::EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
