// How long the book view takes on large books: opening it sorted by last
// name, and a whole search as the Search button runs it (first entry, then
// find next until nothing more is found).
#include "generatedbooks.h"
#include "shelltime.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using qel::bench::bookPath;

void BM_OpenSortedView(benchmark::State& state)
{
    const QString path = bookPath(static_cast<int>(state.range(0)));
    int count = 0;
    for (auto _ : state) {
        auto db = qel::Database::open(path);
        qel::BookView view(*db, "Add", qel::bookColumnNames(), "LastName");
        count = view.count();
        benchmark::DoNotOptimize(count);
    }
    state.counters["entries"] = count;
}

const char* const kPatterns[] = {"Q*", "*zq*"};  // about 1%, none

int searchPass(qel::BookView& view, const QString& pattern)
{
    int found = 0;
    view.moveFirst();
    while (view.findNext("LastName", pattern))
        ++found;
    return found;
}

// A first search on a freshly opened book: one scan of the table, then the
// walk along the keyset.
void BM_SearchPass(benchmark::State& state)
{
    const QString path = bookPath(static_cast<int>(state.range(0)));
    const QString pattern = QString::fromLatin1(kPatterns[state.range(1)]);
    auto db = qel::Database::open(path);
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<qel::BookView>(*db, "Add", qel::bookColumnNames(), "LastName");
        state.ResumeTiming();
        found = searchPass(*view, pattern);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetLabel(pattern.toStdString());
    state.counters["found"] = found;
}

// The same search again on an unchanged book: only the walk.
void BM_SearchPassAgain(benchmark::State& state)
{
    const QString path = bookPath(static_cast<int>(state.range(0)));
    const QString pattern = QString::fromLatin1(kPatterns[state.range(1)]);
    auto db = qel::Database::open(path);
    qel::BookView view(*db, "Add", qel::bookColumnNames(), "LastName");
    int found = searchPass(view, pattern);
    for (auto _ : state)
        found = searchPass(view, pattern);
    state.SetLabel(pattern.toStdString());
    state.counters["found"] = found;
}

// The Search button's pass on a column the view is not sorted by, on a view
// just opened: the first scan of the column. City repeats a few values;
// Memo's are mostly distinct; Last Name, in a view sorted by First Name, has
// a hundred. Beside it the sqlite3 shell's LIKE scan.
struct OtherColumnCase {
    const char* column;
    const char* pattern;
    const char* like;
    const char* sort;
};
const OtherColumnCase kOtherColumnCases[] = {{"City", "Z*", "z%", "LastName"},
                                             {"City", "S*", "s%", "LastName"},
                                             {"Memo", "*dentist*", "%dentist%", "LastName"},
                                             {"LastName", "Q*", "q%", "FirstName"}};

void BM_FirstSearchOtherColumn(benchmark::State& state)
{
    const QString path = bookPath(static_cast<int>(state.range(0)));
    const OtherColumnCase& c = kOtherColumnCases[state.range(1)];
    auto db = qel::Database::open(path);
    int position = -1;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<qel::BookView>(*db, "Add", qel::bookColumnNames(), QLatin1String(c.sort));
        state.ResumeTiming();
        view->moveFirst();
        view->findLast(QLatin1String(c.column), QLatin1String(c.pattern));
        position = view->position();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(c.column) + " " + c.pattern);
    state.counters["position"] = position;
    state.counters["shell_ms"] = 1000
        * qel::bench::shellSeconds(path,
                                   QStringLiteral("SELECT count(*) FROM \"Add\" WHERE %1 LIKE '%2'")
                                       .arg(QLatin1String(c.column), QLatin1String(c.like)));
}

// Every row's values in view order, as the whole-book copy reads them.
void BM_ReadAll(benchmark::State& state)
{
    const QString path = bookPath(static_cast<int>(state.range(0)));
    auto db = qel::Database::open(path);
    qel::BookView view(*db, "Add", qel::bookColumnNames(), "LastName");
    qsizetype characters = 0;
    for (auto _ : state) {
        characters = 0;
        view.readAll([&](int, const QStringList& row) {
            for (const QString& v : row)
                characters += v.size();
        });
    }
    state.counters["characters"] = static_cast<double>(characters);
}

BENCHMARK(BM_OpenSortedView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSortedView)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPass)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPass)->ArgsProduct({{1000000}, {0, 1}})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchOtherColumn)->ArgsProduct({{100000, 1000000}, {0, 1, 2, 3}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPassAgain)->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
