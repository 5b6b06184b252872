// What a pairing hands back: the two warriors' indexes, their wins, the ties, the work done, its rounds.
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
    std::uint64_t number = 0;    // the pairing's number in the whole run's play order
};

// One round as played, as the rounds log of trace-battle writes it.
struct round_record {
    std::uint32_t position = 0;      // first cell of b
    int first = 0;                   // 0 when a moved first, 1 when b did
    int winner = -1;                 // 0 a, 1 b, or -1 (ROUND_TIE) for a tie
    std::uint32_t executed[2] = {};  // instructions a and b executed
};

}  // namespace redtrace
