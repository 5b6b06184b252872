// What a pairing hands back: the two warriors' indexes, their wins, the ties, the work done.
#pragma once

#include <cstdint>

namespace redtrace {

struct pairing_result {
    std::uint32_t a = 0;  // index of the warrior placed at 0
    std::uint32_t b = 0;  // index of the other one
    std::uint32_t wins_a = 0;
    std::uint32_t wins_b = 0;
    std::uint32_t ties = 0;
    std::uint64_t executed = 0;  // instructions both warriors executed in all rounds
};

}  // namespace redtrace
