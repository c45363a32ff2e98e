// A command started from a benchmark as a child of its own, its standard
// error going nowhere (or into the file given), and its output too when
// asked.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace qel::bench {

// The child's id, or -1 when it cannot be started. A command without a
// slash is looked for on the PATH.
inline pid_t startQuiet(const std::vector<std::string>& args, bool quietOutput, int errorFile = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(errorFile >= 0 ? errorFile : null, STDERR_FILENO);
        if (quietOutput)
            ::dup2(null, STDOUT_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

}  // namespace qel::bench
