// Contacts in and out on a generated book of 100,000 entries: export to CSV
// and vCard, import of each into an empty book, beside the sqlite3 shell's
// own CSV import of the same CSV file (".import --csv"), and the CSV import
// of 1,000,000 entries beside the shell's; and the CSV file into the book
// that already holds it, beside the shell adding only the new rows.
//   bench/bench_contacts --benchmark_counters_tabular=true
#include "core/contacts/contactexport.h"
#include "core/contacts/contactimport.h"
#include "generatedbooks.h"

#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

using qel::ContactFormat;

constexpr int kEntries = 100000;

constexpr int kManyEntries = 1000000;

QString exportedFile(ContactFormat format, int entries = kEntries)
{
    const QString path = QStringLiteral(QEL_BENCH_BOOKS_DIR "/contacts-%1.%2")
                             .arg(entries)
                             .arg(format == ContactFormat::VCard ? "vcf" : "csv");
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the exported file");
        const qel::ExportReport r = qel::exportContacts(format, qel::bench::bookPath(entries),
                                                        [&f](const QByteArray& bytes) {
                                                            return f.write(bytes) == bytes.size();
                                                        });
        if (!r.failure.isEmpty() || r.stopped)
            throw std::runtime_error("cannot write the exported file");
    }
    return path;
}

void rate(benchmark::State& state, int entries)
{
    state.counters["entries"] = entries;
    state.counters["entries/s"] = benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate);
}

// The sqlite3 shell running the commands on the target, made again for each
// run: a copy of the book, or none.
void shellRuns(benchmark::State& state, const QString& target, bool fromBook, const QStringList& commands,
               int entries = kEntries)
{
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        if (fromBook)
            QFile::copy(qel::bench::bookPath(kEntries), target);
        state.ResumeTiming();
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), QStringList{target} + commands);
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0)
            state.SkipWithError("the sqlite3 shell failed");
    }
    rate(state, entries);
}

void BM_Export(benchmark::State& state)
{
    const auto format = static_cast<ContactFormat>(state.range(0));
    const QString book = qel::bench::bookPath(kEntries);
    int count = 0;
    for (auto _ : state) {
        QByteArray out;
        count = qel::exportContacts(format, book, out).exported;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(format == ContactFormat::VCard ? "vcard" : "csv");
    rate(state, count);
}

void BM_Import(benchmark::State& state)
{
    const auto format = static_cast<ContactFormat>(state.range(0));
    const QString file = exportedFile(format, state.range(1));
    const QString target = QStringLiteral(QEL_BENCH_BOOKS_DIR "/imported.qel");
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        const qel::ImportReport r = qel::importContacts(format, file, target);
        if (!r.failure.isEmpty() || !r.read.skipped.isEmpty())
            state.SkipWithError("the import failed");
        count = r.imported;
    }
    state.SetLabel(format == ContactFormat::VCard ? "vcard" : "csv");
    rate(state, count);
}

// The CSV export back into a copy of its own book: every contact is already
// there, found by a hash of the book's rows read once.
void BM_ImportIntoItsOwnBook(benchmark::State& state)
{
    const QString file = exportedFile(ContactFormat::Csv);
    const QString target = QStringLiteral(QEL_BENCH_BOOKS_DIR "/again.qel");
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(qel::bench::bookPath(kEntries), target);
        state.ResumeTiming();
        const qel::ImportReport r = qel::importContacts(ContactFormat::Csv, file, target);
        if (!r.failure.isEmpty() || r.imported != 0)
            state.SkipWithError("the import added entries or failed");
        count = r.alreadyInBook;
    }
    state.SetLabel("csv, all already in the book");
    rate(state, count);
}

// The same work by the sqlite3 shell: the file into a table of its own, then
// the rows the book has not got yet.
void BM_SqliteShellCsvImportNew(benchmark::State& state)
{
    const QString file = exportedFile(ContactFormat::Csv);
    shellRuns(state, QStringLiteral(QEL_BENCH_BOOKS_DIR "/shell-again.db"), true,
              {QStringLiteral(".import --csv %1 incoming").arg(file),
               QStringLiteral("INSERT INTO \"Add\" SELECT * FROM incoming EXCEPT SELECT * FROM \"Add\";")});
    state.SetLabel("sqlite3 .import, INSERT ... EXCEPT");
}

// The same CSV file into a new database by the sqlite3 shell, which makes
// its table from the header.
void BM_SqliteShellCsvImport(benchmark::State& state)
{
    const auto entries = static_cast<int>(state.range(0));
    const QString file = exportedFile(ContactFormat::Csv, entries);
    shellRuns(state, QStringLiteral(QEL_BENCH_BOOKS_DIR "/shell-import.db"), false,
              {QStringLiteral(".import --csv %1 Add").arg(file)}, entries);
    state.SetLabel("sqlite3 .import --csv");
}

BENCHMARK(BM_Export)
    ->Arg(int(ContactFormat::Csv))
    ->Arg(int(ContactFormat::VCard))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Import)
    ->Args({int(ContactFormat::Csv), kEntries})
    ->Args({int(ContactFormat::VCard), kEntries})
    ->Args({int(ContactFormat::Csv), kManyEntries})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SqliteShellCsvImport)->Arg(kEntries)->Arg(kManyEntries)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportIntoItsOwnBook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteShellCsvImportNew)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
