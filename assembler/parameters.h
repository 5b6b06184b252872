// The battle parameters a warrior's source can read: the Redcode parameter set, and VERSION.
#pragma once

#include <cstdint>

#include "common/redcode_parameters.h"

namespace redtrace {

constexpr std::int64_t LANGUAGE_VERSION = 94;  // what VERSION reads

}  // namespace redtrace
