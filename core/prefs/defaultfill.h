// Default fill: the fields a new entry can start with, in the order their
// values are copied into it. The values themselves live for the run only,
// in the window that edits them.
#pragma once

#include "core/book/entry.h"

#include <array>

namespace qel {

inline constexpr std::array<Field, 6> kDefaultFillFields = {Field::City,  Field::State, Field::Zip,
                                                            Field::Area1, Field::Area2, Field::Email};

}  // namespace qel
