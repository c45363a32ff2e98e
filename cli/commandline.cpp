#include "cli/commandline.h"

#include "core/contacts/contactfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace qel {

namespace {

const char* const kCommands[] = {"import", "export"};

void say(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

int usageError(const QString& text)
{
    say(QStringLiteral("qeladdress: %1\nTry \"qeladdress --help\".\n").arg(text));
    return 2;
}

// One line on standard error, rewritten in place on a terminal, once a run
// has taken a second.
class ProgressLine {
public:
    ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) { clock_.start(); }
    ~ProgressLine() { finish(); }

    void operator()(const char* stage, qint64 done, qint64 total)
    {
        if (clock_.elapsed() < 1000 || (shown_ && last_.elapsed() < 500))
            return;
        last_.start();
        shown_ = true;
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
        say(QStringLiteral("%1%2: %3%").arg(QLatin1String(terminal_ ? "\r" : ""), QLatin1String(stage)).arg(percent)
            + QLatin1String(terminal_ ? "   " : "\n"));
    }
    void finish()
    {
        if (shown_ && terminal_)
            say(QStringLiteral("\n"));
        shown_ = false;
    }

private:
    bool terminal_;
    bool shown_ = false;
    QElapsedTimer clock_;
    QElapsedTimer last_;
};

QString plural(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

int runImport(ContactFormat format, const QString& file, const QString& book)
{
    ProgressLine progress;
    const ImportReport r = importContacts(format, file, book, std::ref(progress));
    progress.finish();
    if (!r.failure.isEmpty()) {
        say(QStringLiteral("qeladdress: %1\n").arg(r.failure));
        return 1;
    }
    QString text = QStringLiteral("Imported %1 from %2 into %3%4.\n")
                       .arg(plural(r.imported, "entry", "entries"), file, r.bookPath,
                            r.created ? QStringLiteral(" (a new book)") : QString());
    if (!r.read.skipped.isEmpty()) {
        text += QStringLiteral("Skipped %1:\n").arg(r.read.skippedCount);
        for (const QString& s : r.read.skipped)
            text += QLatin1String("  ") + s + QLatin1Char('\n');
        const int more = r.read.skippedCount - int(r.read.skipped.size());
        if (more > 0)
            text += QStringLiteral("  … and %1 skipped.\n").arg(plural(more, "more entry", "more entries"));
    }
    if (!r.read.notImported.isEmpty()) {
        const bool cards = format == ContactFormat::VCard;
        const auto held = [cards](int n) { return cards ? plural(n, "card", "cards") : plural(n, "line", "lines"); };
        QStringList names;
        for (auto it = r.read.notImported.cbegin(); it != r.read.notImported.cend(); ++it)
            names << QStringLiteral("%1 (%2)").arg(it.key(), held(it.value()));
        if (r.read.otherNamesNotImported > 0)
            names << QStringLiteral("… and more names (%1)").arg(held(r.read.otherNamesNotImported));
        text += QStringLiteral("Not imported, having no place in the book: %1.\n").arg(names.join(QLatin1String(", ")));
    }
    for (const QString& note : r.read.notes)
        text += QStringLiteral("Note: %1\n").arg(note);
    if (r.read.notesLeftOut > 0)
        text += QStringLiteral("Note: … and %1.\n").arg(plural(r.read.notesLeftOut, "more note", "more notes"));
    say(text);
    return r.read.skippedCount == 0 ? 0 : 1;
}

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

int runExport(ContactFormat format, const QString& book, const QString& file)
{
    if (!file.isEmpty() && sameFile(book, file)) {
        say(QStringLiteral("qeladdress: %1 is the book itself; it is not overwritten.\n").arg(file));
        return 1;
    }
    ProgressLine progress;
    QByteArray out;
    const ExportReport r = exportContacts(format, book, out, std::ref(progress));
    progress.finish();
    if (!r.failure.isEmpty()) {
        say(QStringLiteral("qeladdress: %1\n").arg(r.failure));
        return 1;
    }
    // A file is replaced whole or not at all.
    if (file.isEmpty()) {
        QFile standardOutput;
        if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(out) != out.size()
            || !standardOutput.flush()) {
            say(QStringLiteral("qeladdress: Cannot write to standard output: %1.\n").arg(standardOutput.errorString()));
            return 1;
        }
    } else {
        QSaveFile saved(file);
        if (!saved.open(QIODevice::WriteOnly) || saved.write(out) != out.size() || !saved.commit()) {
            say(QStringLiteral("qeladdress: Cannot write %1: %2.\n").arg(file, saved.errorString()));
            return 1;
        }
    }
    QString text = QStringLiteral("Exported %1 from %2 to %3.\n")
                       .arg(plural(r.exported, "entry", "entries"), book,
                            file.isEmpty() ? QStringLiteral("standard output") : file);
    if (r.notes.mixedLineBreaks > 0)
        text += QStringLiteral("Note: %1 mixed kinds of line break (LF, CR LF, CR); vCard has one kind, so they read "
                               "back as LF.\n")
                    .arg(plural(r.notes.mixedLineBreaks, "value", "values"));
    if (r.notes.unsplittableNumbers > 0)
        text += QStringLiteral("Note: %1 held \"(\", \")\" or \"-\" in its parts; it reads back into the memo.\n")
                    .arg(plural(r.notes.unsplittableNumbers, "number", "numbers"));
    if (r.notes.otherPhoneTypes > 0)
        text += QStringLiteral("Note: %1 other than 0, 1, 2 and 3 read back as 1 (no type).\n")
                    .arg(plural(r.notes.otherPhoneTypes, "phone-type code", "phone-type codes"));
    say(text);
    return 0;
}

}  // namespace

bool isCommandLine(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        for (const char* word : {"-h", "--help", "-?", "--help-all", "-v", "--version", "-f", "--format"})
            if (std::strcmp(arg, word) == 0)
                return true;
        if (std::strncmp(arg, "--format=", 9) == 0)
            return true;
        for (const char* command : kCommands)
            if (std::strcmp(arg, command) == 0)
                return true;
    }
    // Qt's own options ("-platform offscreen", "--style fusion") belong to
    // the window; a first word that is no option is a command, if a wrong one.
    return argv[1][0] != '-';
}

int runCommandLine(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qeladdress"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("QelAddress 2.0, an address book. Without arguments it opens its window.\n"
                       "\n"
                       "  qeladdress export --format vcard|csv BOOK [FILE]\n"
                       "      Writes every entry of BOOK, in Last Name order, to FILE or to\n"
                       "      standard output: vCard 4.0, or CSV with a header row (UTF-8).\n"
                       "  qeladdress import --format vcard|csv FILE BOOK\n"
                       "      Adds the entries of FILE (vCard 2.1, 3.0 or 4.0, or CSV) to BOOK,\n"
                       "      which is created when missing. An entry with a value longer than\n"
                       "      its field is not imported but named with its card or line.\n"
                       "\n"
                       "Exit status: 0 done; 1 an entry was skipped, or a file or the book\n"
                       "failed; 2 the command line is wrong."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption({QStringLiteral("f"), QStringLiteral("format")},
                                          QStringLiteral("The file's format: vcard or csv."), QStringLiteral("format"));
    parser.addOption(formatOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("export or import."));
    parser.addPositionalArgument(QStringLiteral("arguments"),
                                 QStringLiteral("BOOK [FILE] to export, FILE BOOK to import."),
                                 QStringLiteral("[arguments...]"));

    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(0);  // exits
    if (parser.isSet(versionOption))
        parser.showVersion();  // exits

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    bool known = false;
    for (const char* c : kCommands)
        known = known || command == QLatin1String(c);
    if (!known)
        return usageError(QStringLiteral("Unknown command \"%1\"; the commands are export and import.").arg(command));
    if (!parser.isSet(formatOption))
        return usageError(QStringLiteral("%1 needs --format vcard or --format csv.").arg(command));
    const QString formatName = parser.value(formatOption).toLower();
    ContactFormat format;
    if (formatName == QLatin1String("vcard"))
        format = ContactFormat::VCard;
    else if (formatName == QLatin1String("csv"))
        format = ContactFormat::Csv;
    else
        return usageError(
            QStringLiteral("Unknown format \"%1\"; the formats are vcard and csv.").arg(parser.value(formatOption)));

    if (command == QLatin1String("export")) {
        if (args.size() < 2 || args.size() > 3)
            return usageError(QStringLiteral("export takes BOOK and an optional FILE."));
        return runExport(format, args[1], args.value(2));
    }
    if (args.size() != 3)
        return usageError(QStringLiteral("import takes FILE and BOOK."));
    return runImport(format, args[1], args[2]);
}

}  // namespace qel
