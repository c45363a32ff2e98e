// The formats contacts move in and out in, and the progress of long work.
#pragma once

#include <QtGlobal>

#include <functional>

namespace qel {

enum class ContactFormat {
    VCard,
    Csv
};

// Called now and then during long work: what is done of how much.
using ProgressFn = std::function<void(const char* stage, qint64 done, qint64 total)>;

}  // namespace qel
