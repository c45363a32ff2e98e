/*
 * Sets how many threads contact batches get: one per core, at most four, fewer where the process
 * has an address space limit.
 */
#include "core/contacts/orderedwork.h"

#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace qel {

std::size_t contactWorkers()
{
    constexpr std::size_t kMaxWorkers = 4;
    std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMaxWorkers);
    struct rlimit limit { };
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // A quarter of the limit is shared out: 1 GiB leaves 256 MiB, enough for 3 workers at 72
        // MiB.
        constexpr rlim_t kPerWorker = rlim_t(72) << 20;
        workers = std::min<std::size_t>(workers, static_cast<std::size_t>(limit.rlim_cur / 4 / kPerWorker));
    }
    return workers > 1 ? workers : 0;
}

}  // namespace qel
