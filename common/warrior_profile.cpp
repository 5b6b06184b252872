// Where a warrior spends its cycles.
#include "common/warrior_profile.h"

#include <algorithm>

namespace redtrace {

// Gathers execution counts per round, merges them across profiles and sums them with an overflow
// check. The length of profile.own drives add_round_profile, which finds the overwritten count
// just past the own offsets, so own must be sized before the first round.
void add_round_profile(warrior_profile& profile, std::uint32_t* counts, std::uint64_t executed)
{
    const std::size_t length = profile.own.size();
    std::uint64_t counted = counts[length];
    for (std::size_t offset = 0; offset < length; ++offset) {
        profile.own[offset] += counts[offset];
        counted += counts[offset];
    }
    profile.overwritten += counts[length];
    // What was counted nowhere else: with executed 100 and counts 40, 30 and 5, this adds 25.
    // executed must not be below counted, or the unsigned difference wraps.
    profile.elsewhere += executed - counted;
    std::fill(counts, counts + length + 1, 0u);
}

bool profile_executed(const warrior_profile& profile, std::uint64_t& total)
{
    if (__builtin_add_overflow(profile.elsewhere, profile.overwritten, &total)) {
        return false;
    }
    for (const std::uint64_t count : profile.own) {
        if (__builtin_add_overflow(total, count, &total)) {
            return false;
        }
    }
    return true;
}

void add_profile(warrior_profile& to, const warrior_profile& from)
{
    // Lets a default-constructed profile, whose own is empty, be the starting sum.
    if (to.own.size() < from.own.size()) {
        to.own.resize(from.own.size(), 0);
    }
    for (std::size_t k = 0; k < from.own.size(); ++k) {
        to.own[k] += from.own[k];
    }
    to.overwritten += from.overwritten;
    to.elsewhere += from.elsewhere;
}

}  // namespace redtrace
