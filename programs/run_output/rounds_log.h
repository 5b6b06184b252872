// The rounds log of trace-battle: one CSV line per round.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "battle/pairing_result.h"

namespace redtrace {

// The header line, ending in a line feed.
extern const char ROUNDS_LOG_HEADER[];

// Appends one line per round of pairing number `pairing` to `out`.
void format_round_lines(std::uint64_t pairing, const pairing_result& r, std::span<const round_record> rounds,
                        std::string& out);

}  // namespace redtrace
