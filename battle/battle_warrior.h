// The check a warrior passes before the simulator plays it.
#pragma once

#include <cstdint>

#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

// Checks that `w` can be played in a core of `core_size` cells with warriors of at most
// `max_length` instructions: a length of 1 .. max_length, a start below the length, opcodes up
// to STP, modifiers up to I, no start flag and operand values below core_size. Fails with
// error_code::bad_warrior.
status check_battle_warrior(const redcode_warrior& w, std::int64_t core_size, std::int64_t max_length);

}  // namespace redtrace
