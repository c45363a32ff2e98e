// The program's commands without a window:
//   qeladdress export [--format vcard|csv] BOOK [FILE]
//   qeladdress import [--format vcard|csv] [--strict] [--duplicates] FILE BOOK
//   qeladdress --help | --version
#pragma once

namespace qel {

// Whether the arguments ask for a command rather than the window: a command
// word, --format, --help or --version anywhere, or a first argument that is
// no option. Without arguments, or with only Qt's own options ("-platform
// offscreen"), the window starts as ever.
bool isCommandLine(int argc, char* argv[]);

// Runs the command and gives the exit status: 0 done, 1 something was
// skipped or failed, 2 the command line is wrong.
int runCommandLine(int argc, char* argv[]);

}  // namespace qel
