// Where a warrior spends its cycles.
#include "battle/warrior_profile.h"

#include <algorithm>

namespace redtrace {

void add_round_profile(warrior_profile& profile, std::uint32_t* counts, std::uint32_t core_size, std::uint32_t first,
                       std::uint32_t length)
{
    // Everything first, then take the own cells out: every address is read once.
    std::uint64_t all = 0;
    for (std::uint32_t address = 0; address < core_size; ++address) {
        all += counts[address];
    }
    std::uint64_t own = 0;
    for (std::uint32_t offset = 0; offset < length && offset < core_size; ++offset) {
        const std::uint32_t count = counts[(first + offset) % core_size];
        profile.own[offset] += count;
        own += count;
    }
    profile.elsewhere += all - own;
    std::fill(counts, counts + core_size, 0u);
}

void add_profile(warrior_profile& to, const warrior_profile& from)
{
    if (to.own.size() < from.own.size()) {
        to.own.resize(from.own.size(), 0);
    }
    for (std::size_t k = 0; k < from.own.size(); ++k) {
        to.own[k] += from.own[k];
    }
    to.elsewhere += from.elsewhere;
}

}  // namespace redtrace
