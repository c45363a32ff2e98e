#include "engine/runlimit.h"

#include "engine/sqlite.h"

#include <chrono>
#include <cstring>

namespace qel {

namespace {

using Clock = std::chrono::steady_clock;

// How many virtual machine steps pass between two looks at the clock.
constexpr int kStepsBetweenLooks = 1000;
// A pause this long between two looks means the statement was not running
// (it waited for a lock, or the program paused between its rows).
constexpr auto kPause = std::chrono::milliseconds(250);

struct RunClock {
    Clock::time_point started = Clock::now();
    Clock::time_point lastLook = started;
    std::uint64_t rowsSeen = 0;

    void restart() { started = lastLook = Clock::now(); }
};

int onProgress(void* context)
{
    auto* clock = static_cast<RunClock*>(context);
    const Clock::time_point now = Clock::now();
    if (now - clock->lastLook > kPause || clock->rowsSeen != detail::rowsSeen)
        clock->started = now;
    clock->rowsSeen = detail::rowsSeen;
    clock->lastLook = now;
    return now - clock->started > std::chrono::milliseconds(kRunLimitMs) ? 1 : 0;
}

// A statement starting (not one of the triggers it fires, whose text SQLite
// gives as a "--" comment) and a row handed back both start the clock anew:
// what is limited is one stretch of running.
int onTrace(unsigned type, void* context, void*, void* text)
{
    const bool trigger =
        type == SQLITE_TRACE_STMT && text != nullptr && std::strncmp(static_cast<const char*>(text), "--", 2) == 0;
    if (!trigger)
        static_cast<RunClock*>(context)->restart();
    return 0;
}

// Short sleeps first, so that another program's short transactions are
// followed closely; then longer ones, up to the whole wait.
int onBusy(void* context, int count)
{
    static constexpr int kSleepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSleeps = sizeof kSleepsMs / sizeof kSleepsMs[0];
    int waited = 0;
    for (int i = 0; i < count; ++i)
        waited += kSleepsMs[i < kSleeps ? i : kSleeps - 1];
    if (waited >= kBusyWaitMs)
        return 0;
    const int sleep = kSleepsMs[count < kSleeps ? count : kSleeps - 1];
    sqlite3_sleep(sleep < kBusyWaitMs - waited ? sleep : kBusyWaitMs - waited);
    static_cast<RunClock*>(context)->restart();
    return 1;
}

void noResult(sqlite3_context* context, int, sqlite3_value**)
{
    sqlite3_result_null(context);
}

void destroyClock(void* clock)
{
    delete static_cast<RunClock*>(clock);
}

}  // namespace

void guardRunTime(sqlite3* db)
{
    auto* clock = new RunClock;
    // SQLite keeps no destructor for these handlers' data; a function of the
    // connection that SQL may not call carries it, and SQLite deletes it with
    // the connection, or at once when it refuses the function.
    const int rc = sqlite3_create_function_v2(db, "qel_run_clock", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, clock, noResult,
                                              nullptr, nullptr, destroyClock);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, QString());
    sqlite3_progress_handler(db, kStepsBetweenLooks, onProgress, clock);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, onTrace, clock);
    sqlite3_busy_handler(db, onBusy, clock);
}

}  // namespace qel
