// Where a warrior spends its cycles: the instructions it executed at each offset of its own code.
#pragma once

#include <cstdint>
#include <vector>

namespace redtrace {

// Instructions a warrior executed at (address - its first cell) mod core size = offset, for each
// offset below its length (whatever instruction lay there by then), and everywhere else.
// own summed with elsewhere is the instructions it executed.
struct warrior_profile {
    std::vector<std::uint64_t> own;  // by offset, the warrior's length
    std::uint64_t elsewhere = 0;
};

// Adds one round to `profile`: `counts` (profile.own.size() entries) the instructions executed
// at each offset of the warrior's own cells, `executed` all it executed; sets `counts` back to
// zero for the next round.
void add_round_profile(warrior_profile& profile, std::uint32_t* counts, std::uint64_t executed);

// The instructions the profile counts, every member summed, in `total`; false (total unspecified)
// when the sum passes 2^64 - 1, which no played run reaches.
bool profile_executed(const warrior_profile& profile, std::uint64_t& total);

// Adds `from` to `to` (the same warrior: the same length).
void add_profile(warrior_profile& to, const warrior_profile& from);

}  // namespace redtrace
