/*
 * Tells a command from a window start by looking at the raw arguments, then parses a command line
 * and hands its operands to the matching runner. The first test works on plain argv and needs no
 * Qt application object; the parsing step makes its own. Checks go from general to particular:
 * syntax, help and version, command word, then what each command accepts. A wrong line ends with
 * status 2 before any runner starts, and an exception becomes status 1.
 */
#include "cli/commandline.h"

#include "cli/commands.h"
#include "cli/output.h"
#include "core/contacts/contactimport.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>
#include <exception>
#include <new>

namespace qel {

using cli::usageError;

namespace {

// Used both to recognise a command line and to check the command word. A word added here also
// needs its own branch in runCommand, since whatever is neither sync nor export falls through to
// import there.
const char* const kCommands[] = {"import", "export", "sync"};

}  // namespace

bool isCommandLine(int argc, char* argv[])
{
    // The last return reads argv[1], so it depends on this check.
    if (argc < 2)
        return false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Every position is searched, not only the first: "-platform offscreen sync" is a command
        // because of its third word. Options that belong to sync alone are not listed, as the word
        // sync already decides those lines.
        for (const char* word :
             {"-h", "--help", "-?", "--help-all", "-v", "--version", "-f", "--format", "--strict", "--duplicates"})
            if (std::strcmp(arg, word) == 0)
                return true;
        // "--format=csv" is a single argument, so the exact comparison above misses it; 9 is the
        // length of "--format=".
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

namespace {

int runCommand(int argc, char* argv[])
{
    // Made first because QCoreApplication::arguments() below needs it. It keeps a reference to
    // argc, which holds here since the parameter lives until the function returns.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qeladdress"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("QelAddress 2.0, an address book. Without arguments it opens its window.\n"
                       "\n"
                       "  qeladdress export [--format vcard|csv] BOOK [FILE]\n"
                       "      Writes every entry of BOOK, in Last Name order, to FILE or to\n"
                       "      standard output: vCard 4.0, or CSV with a header row (UTF-8).\n"
                       "      The format is FILE's extension (.vcf, .vcard, .csv) unless given.\n"
                       "  qeladdress import [--format vcard|csv] [--strict] [--duplicates] FILE BOOK\n"
                       "      Adds the contacts of FILE (vCard 2.1, 3.0 or 4.0, or CSV; UTF-8,\n"
                       "      UTF-16 or Windows-1252; \"-\" for standard input) to BOOK, which is\n"
                       "      created when missing. The format is FILE's extension, else its\n"
                       "      first line. Every contact lands: a value longer than its field is\n"
                       "      cut, and named with its card or line. Contacts equal to an entry\n"
                       "      of BOOK are not added again.\n"
                       "  qeladdress sync BOOK DIR\n"
                       "      Syncs BOOK both ways with DIR, a folder of vCard files, one contact\n"
                       "      each (as vdirsyncer and khard keep them). BOOK and DIR are made when\n"
                       "      missing. A field changed on both sides keeps the book's value; the\n"
                       "      card as it was is kept in a file the summary names.\n"
                       "  qeladdress sync --setup BOOK URL --user NAME [--password-command CMD]\n"
                       "      Pairs BOOK with the CardDAV address book at URL through vdirsyncer\n"
                       "      and syncs them. The password goes into the desktop's keyring\n"
                       "      (secret-tool), or CMD prints it each time.\n"
                       "  qeladdress sync BOOK\n"
                       "      Syncs a paired BOOK with its server.\n"
                       "\n"
                       "Exit status: 0 done; 1 an entry was skipped, or a file or the book\n"
                       "failed; 2 the command line is wrong."));
    // With this mode "-strict" is read as "--strict", not as a bundle of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption formatOption(
        {QStringLiteral("f"), QStringLiteral("format")},
        QStringLiteral("The file's format: %1; by default the file's extension tells it.").arg(formatNames("or")),
        QStringLiteral("format"));
    parser.addOption(formatOption);
    const QCommandLineOption strictOption(
        QStringLiteral("strict"),
        QStringLiteral("import: leave out a contact with a value longer than its field, rather than cut it; the "
                       "exit status is 1 then."));
    parser.addOption(strictOption);
    const QCommandLineOption duplicatesOption(
        QStringLiteral("duplicates"),
        QStringLiteral("import: add contacts equal to an entry of the book all the same."));
    parser.addOption(duplicatesOption);
    const QCommandLineOption deleteAllOption(
        QStringLiteral("delete-all"),
        QStringLiteral("sync: when one side has become empty, delete every contact on the other side too."));
    parser.addOption(deleteAllOption);
    const QCommandLineOption setupOption(QStringLiteral("setup"),
                                         QStringLiteral("sync: pair BOOK with the CardDAV address book at URL."));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("sync --setup: the user at the server."),
                                        QStringLiteral("name"));
    const QCommandLineOption passwordCommandOption(
        QStringLiteral("password-command"),
        QStringLiteral("sync --setup: a command that prints the password, instead of the keyring."),
        QStringLiteral("command"));
    // Its value is the folder for the losing card; the two operands are then the two versions of
    // that card. The flag is set before addOption because the parser keeps its own copy.
    QCommandLineOption keepConflictOption(QStringLiteral("keep-conflict"), QString(), QStringLiteral("folder"));
    keepConflictOption.setFlags(QCommandLineOption::HiddenFromHelp);
    for (const QCommandLineOption* o : std::initializer_list<const QCommandLineOption*>{
             &setupOption, &userOption, &passwordCommandOption, &keepConflictOption})
        parser.addOption(*o);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("export, import or sync."));
    parser.addPositionalArgument(QStringLiteral("arguments"),
                                 QStringLiteral("BOOK [FILE] to export, FILE BOOK to import."),
                                 QStringLiteral("[arguments...]"));

    // parse() is used instead of process(), which would print the error itself and exit with
    // status 1; a wrong line has to give 2. Help and version must therefore be handled by hand,
    // before the command word is checked, as "qeladdress --help" has none.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(0);  // exits
    if (parser.isSet(versionOption))
        parser.showVersion();  // exits

    const QStringList args = parser.positionalArguments();
    // value(0) gives an empty string when there are no operands, where args[0] would be out of
    // range. The empty word then fails the check below.
    const QString command = args.value(0);
    bool known = false;
    for (const char* c : kCommands)
        known = known || command == QLatin1String(c);
    if (!known)
        return usageError(
            QStringLiteral("Unknown command \"%1\"; the commands are export, import and sync.").arg(command));
    // Every path in this block returns, so the code after it deals with export and import only.
    // args counts the command word too: "sync BOOK DIR" has size 3, with BOOK at 1 and DIR at 2.
    if (command == QLatin1String("sync")) {
        if (parser.isSet(formatOption))
            return usageError(QStringLiteral("sync takes no --format: a folder of cards is vCard."));
        if (parser.isSet(keepConflictOption))
            return args.size() == 3 ? cli::runKeepConflict(parser.value(keepConflictOption), args[1], args[2]) : 2;
        if (parser.isSet(setupOption)) {
            if (args.size() != 3)
                return usageError(QStringLiteral("sync --setup takes BOOK and URL."));
            return cli::runSyncSetup(args[1], args[2], parser.value(userOption), parser.value(passwordCommandOption));
        }
        // Comes after the --setup branch has returned, so either option found here lacks its
        // --setup.
        if (parser.isSet(userOption) || parser.isSet(passwordCommandOption))
            return usageError(QStringLiteral("--user and --password-command go with sync --setup."));
        // The number of operands picks the kind of sync: BOOK alone goes to its server, BOOK with
        // DIR to the folder.
        if (args.size() == 2)
            return cli::runServerSync(args[1], parser.isSet(deleteAllOption));
        if (args.size() != 3)
            return usageError(QStringLiteral("sync takes BOOK and DIR, or a set-up BOOK alone."));
        return cli::runSync(args[1], args[2], parser.isSet(deleteAllOption));
    }
    // A new option of sync has to join this list, or export and import would accept it without a
    // word. The message uses the first name an option was declared with.
    for (const QCommandLineOption* o : std::initializer_list<const QCommandLineOption*>{
             &deleteAllOption, &setupOption, &userOption, &passwordCommandOption, &keepConflictOption})
        if (parser.isSet(*o))
            return usageError(QStringLiteral("--%1 is an option of sync.").arg(o->names().first()));
    // Empty means no --format was given. An unknown name is an error here, so it cannot pass for a
    // missing one.
    std::optional<ContactFormat> format;
    if (parser.isSet(formatOption)) {
        format = formatNamed(parser.value(formatOption));
        if (!format)
            return usageError(QStringLiteral("Unknown format \"%1\"; the formats are %2.")
                                  .arg(parser.value(formatOption), formatNames("and")));
    }

    if (command == QLatin1String("export")) {
        if (args.size() < 2 || args.size() > 3)
            return usageError(QStringLiteral("export takes BOOK and an optional FILE."));
        // The extension counts only without --format: "export --format csv BOOK a.vcf" writes CSV.
        if (!format && args.size() == 3)
            format = formatOfFileName(args[2]);
        if (!format)
            return usageError(
                args.size() == 3
                    ? QStringLiteral("export cannot tell the format from the name %1; give --format %2.")
                          .arg(args[2], formatNames("or --format"))
                    : QStringLiteral("export to standard output needs --format %1.").arg(formatNames("or --format")));
        // Without FILE, value(2) is empty, which runExport takes as standard output.
        return cli::runExport(*format, args[1], args.value(2));
    }
    // Only import gets this far. Its operands are FILE then BOOK, the reverse of export.
    if (args.size() != 3)
        return usageError(QStringLiteral("import takes FILE and BOOK."));
    ImportOptions options;
    options.strict = parser.isSet(strictOption);
    options.duplicates = parser.isSet(duplicatesOption);
    // The format may still be empty; the import then finds it out from the file.
    return cli::runImport(format, args[1], args[2], options);
}

}  // namespace

int runCommandLine(int argc, char* argv[])
{
    // Whatever goes wrong below ends the command with a word and status 1,
    // never with an abort.
    try {
        return runCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would catch bad_alloc as well. The
        // application object is already gone when a handler runs, so nothing here may rely on it.
        cli::say(QStringLiteral("qeladdress: There is not enough memory for this; nothing more was done.\n"));
    } catch (const std::exception& e) {
        cli::say(QStringLiteral("qeladdress: %1\n").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        cli::say(QStringLiteral("qeladdress: The command failed; nothing more was done.\n"));
    }
    // Reached only from the handlers; statuses 0 and 2 leave through the return inside the try.
    return 1;
}

}  // namespace qel
