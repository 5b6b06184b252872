// The rounds log's format (trace-battle --rounds-log): one CSV line per round, pairing after pairing in play order; its
// line writer and its reader.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/pairing_result.h"
#include "common/status.h"

namespace redtrace {

// The header line, ending in a line feed.
inline constexpr std::string_view ROUNDS_LOG_HEADER = "pairing,round,a,b,position,first,winner,executed_a,executed_b\n";

// Appends one line per round of pairing number `pairing` to `out`.
void format_round_lines(std::uint64_t pairing, const pairing_result& r, std::span<const round_record> rounds,
                        std::string& out);

// A rounds log being read: its text, where its next line starts and that line's number.
struct rounds_log_reader {
    std::string name;  // names the log in messages
    std::string_view text;
    std::size_t at = 0;
    std::uint64_t line = 1;
};

// Starts reading `text` (named `name` in messages): it must begin with the header.
status rounds_log_begin(rounds_log_reader& log, std::string_view text, std::string name);

// Takes the `rounds` lines of pairing number `pairing`, each starting with that number (in decimal
// without leading zeros, as the writer puts it) and a
// comma and ending in a line feed, into `lines` (a view of the text).
status rounds_log_take_pairing(rounds_log_reader& log, std::uint64_t pairing, std::uint64_t rounds,
                               std::string_view& lines);

// Checks that nothing follows the lines taken; `expected` says what they were ("the pairings of
// shard 1").
status rounds_log_end(const rounds_log_reader& log, const std::string& expected);

// Every failure is error_code::merge_mismatch, its message "NAME:LINE: what".

}  // namespace redtrace
