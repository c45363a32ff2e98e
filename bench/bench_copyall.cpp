// How long "Copy All Records To..." > "Clipboard" takes on large books: the
// walk through the main window from the first entry to the end, every entry
// rendered as text, and the text handed to the clipboard.
#include "generatedbooks.h"

#include "app/app.h"
#include "app/mainwindow.h"
#include "book/bookfiles.h"
#include "support/fakes.h"
#include <QAction>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

void BM_CopyAllToClipboard(benchmark::State& state)
{
    const QString path = qel::bench::bookPath(static_cast<int>(state.range(0)));
    qel::test::FakeDialogs dialogs;
    qel::test::FakeHelpViewer help;
    qel::App app({&dialogs, &help, QCoreApplication::applicationDirPath()});
    qel::MainWindow& window = app.mainWindow();
    window.bookFiles().OpenBook(path, QStringLiteral("LastName"));
    qsizetype length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
        window.findChild<QAction*>(QStringLiteral("menu24"))->trigger();
        state.PauseTiming();
        length = QGuiApplication::clipboard()->text().size();
        state.ResumeTiming();
    }
    if (!dialogs.boxes.empty())
        state.SkipWithError(dialogs.boxes.front().text.toStdString().c_str());
    state.counters["characters"] = static_cast<double>(length);
}

BENCHMARK(BM_CopyAllToClipboard)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The main window is real but need not be seen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qel::useProgramFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
