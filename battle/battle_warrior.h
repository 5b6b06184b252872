// The warrior the simulator plays: its instructions, start and PIN, from a load file or source.
#pragma once

#include <cstdint>
#include <vector>

#include "common/instruction.h"
#include "common/status.h"

namespace redtrace {

struct battle_warrior {
    std::vector<instruction> code;  // 1 .. max_length instructions, values below the core size
    std::uint32_t start = 0;        // index of the first instruction to execute, below code.size()
    bool has_pin = false;
    std::uint64_t pin = 0;          // compared only when has_pin is set
};

// Error code of check_battle_warrior.
constexpr int BATTLE_BAD_WARRIOR = 20;

// Checks that `w` can be played in a core of `core_size` cells with warriors of at most
// `max_length` instructions: a length of 1 .. max_length, a start below the length, opcodes up
// to STP, modifiers up to I, no start flag and operand values below core_size.
status check_battle_warrior(const battle_warrior& w, std::uint32_t core_size, std::uint32_t max_length);

}  // namespace redtrace
