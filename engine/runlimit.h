// A book's own SQL (its triggers) cannot run away: on a connection guarded
// here, a statement that runs for more than kRunLimitMs without handing back
// a row is interrupted (SQLITE_INTERRUPT), and another program's lock is
// waited for up to kBusyWaitMs before the book counts as in use.
#pragma once

#include <cstdint>

struct sqlite3;

namespace qel {

inline constexpr int kRunLimitMs = 5000;
inline constexpr int kBusyWaitMs = 5000;

// Installs the limit and the wait on a connection; they go with it.
// Throws EngineError(Other) when SQLite refuses.
void guardRunTime(sqlite3* db);

namespace detail {
inline thread_local std::uint64_t rowsSeen = 0;
}
// Called by the engine's own functions that SQL calls once per row: a scan
// that counts rows inside SQLite hands none back until its end, yet while
// rows keep coming it is no runaway, however large the book.
inline void noteRowSeen()
{
    ++detail::rowsSeen;
}

}  // namespace qel
