// A run's rounds log (FOLDER/rounds.csv) read back round by round and checked against the run's record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"
#include "runrecord/run_folder.h"

namespace redtrace {

// One line of the rounds log, its warriors by index in the run.
struct logged_round {
    std::uint64_t pairing = 0;     // the pairing's number in the whole run's play order
    std::size_t pairing_at = 0;    // its place in the record's `pairings`
    std::uint64_t round = 0;       // 0 .. rounds - 1
    std::uint32_t a = 0;           // placed at 0
    std::uint32_t b = 0;           // placed at `position`
    std::uint32_t position = 0;    // first cell of b
    std::uint32_t first = 0;       // the warrior that moved first
    bool tie = false;              // no winner
    std::uint32_t winner = 0;      // when not a tie
    std::uint32_t executed_a = 0;  // instructions a executed
    std::uint32_t executed_b = 0;  // instructions b executed
};

// The cycle (from 0) the round ended in, as trace-replay's outcome line gives it: the first mover
// executes one instruction in each cycle begun.
inline std::uint32_t logged_round_last_cycle(const logged_round& r)
{
    const std::uint32_t begun = r.first == r.a ? r.executed_a : r.executed_b;
    return begun == 0 ? 0 : begun - 1;
}

// The loser of a round that was not a tie.
inline std::uint32_t logged_round_loser(const logged_round& r)
{
    return r.winner == r.a ? r.b : r.a;
}

// Reads the rounds log `folder` names (read_run_folder found it) and hands `each` every round in
// the log's order. The log must begin with the header and hold, for each of the record's pairings
// in order, its rounds 0 .. rounds - 1 with the pairing's number, warriors and outcome: first mover
// and winner among the pairing's two, b's position in the core, the wins and ties the record
// counts. A record that names no rounds log fails with run_record_bad ("names no rounds log");
// a log that cannot be read (not a regular file, a link) with run_record_unreadable; a line that
// is not what the record says with run_record_bad, the message "PATH:LINE: what". On failure the
// rounds handed on before it are to be dropped.
status read_run_rounds(const run_folder& folder, const std::function<void(const logged_round&)>& each);

// The same check of a log's `text` (named `path` in messages) against `record` (named
// `record_path`): what read_run_rounds does once it holds the bytes.
status parse_run_rounds(const run_record& record, const std::string& record_path, std::string_view text,
                        const std::string& path, const std::function<void(const logged_round&)>& each);

// The rounds warrior `w` lost, in the log's order: `losses` counts them all, `found` holds the
// one numbered `nth` from 0 when there is one (found.has_value() false otherwise). Fails as
// read_run_rounds.
status find_lost_round(const run_folder& folder, std::uint32_t w, std::uint64_t nth, std::uint64_t& losses,
                       std::optional<logged_round>& found);

}  // namespace redtrace
