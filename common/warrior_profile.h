// Where a warrior spends its cycles: the instructions it executed at each offset of its own code.
#pragma once

#include <cstdint>
#include <vector>

namespace redtrace {

// Instructions a warrior executed at (address - its first cell) mod core size = offset, for each
// offset below its length, while the cell held the instruction the warrior loaded there (the same
// opcode, modifier and modes: the fields a running program changes in its own code, its pointers
// and counters, leave it its own); at an own offset whose cell had been overwritten with another
// instruction (a bomb, an imp passing through); and everywhere else. own summed with overwritten
// and elsewhere is the instructions it executed.
struct warrior_profile {
    std::vector<std::uint64_t> own;  // by offset, the warrior's length
    std::uint64_t overwritten = 0;
    std::uint64_t elsewhere = 0;
};

// Adds one round to `profile`: `counts` (profile.own.size() + 1 entries) the instructions executed
// at each offset of the warrior's own cells while they held its own instructions, then those
// executed in its own cells after they were overwritten; `executed` all it executed. Sets `counts`
// back to zero for the next round.
void add_round_profile(warrior_profile& profile, std::uint32_t* counts, std::uint64_t executed);

// The instructions the profile counts, every member summed, in `total`; false (total unspecified)
// when the sum passes 2^64 - 1, which no played run reaches.
bool profile_executed(const warrior_profile& profile, std::uint64_t& total);

// Adds `from` to `to` (the same warrior: the same length).
void add_profile(warrior_profile& to, const warrior_profile& from);

}  // namespace redtrace
