// The rounds log's lines: one CSV line per round.
#include "programs/run_output/rounds_log.h"

#include <cstdio>

namespace redtrace {

// Turns the rounds of one pairing into CSV text appended to the caller's string. The header's nine
// columns follow the order of the snprintf arguments below, so both change together.
const char ROUNDS_LOG_HEADER[] = "pairing,round,a,b,position,first,winner,executed_a,executed_b\n";

void format_round_lines(std::uint64_t pairing, const pairing_result& r, std::span<const round_record> rounds,
                        std::string& out)
{
    const std::uint32_t index[2] = {r.a, r.b};
    char line[160];
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        const round_record& round = rounds[k];
        // Stays empty unless the winner is side 0 or 1, leaving nothing between two commas. With
        // r.a = 4 and r.b = 7, winner 1 prints 7.
        char winner[16] = "";
        if (round.winner == 0 || round.winner == 1) {
            std::snprintf(winner, sizeof winner, "%u", index[round.winner]);
        }
        int length = std::snprintf(line, sizeof line, "%llu,%zu,%u,%u,%u,%u,%s,%u,%u\n",
                                   static_cast<unsigned long long>(pairing), k, r.a, r.b, round.position,
                                   index[round.first], winner, round.executed[0], round.executed[1]);
        out.append(line, static_cast<std::size_t>(length));
    }
}

}  // namespace redtrace
