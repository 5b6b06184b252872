// The rounds each side of each pairing lost, from a run folder's rounds log, and the trace-replay command that shows
// each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "runrecord/run_folder.h"
#include "stats/text_out.h"

namespace redtrace {

struct lost_round {
    std::uint64_t round = 0;  // its number in the pairing, from 0
    std::uint32_t cycle = 0;  // the cycle (from 0) it ended in
};

// One pairing of the record, in its order: the rounds a (lost[0]) and b (lost[1]) lost.
struct pairing_losses {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::vector<lost_round> lost[2];
};

// The losses of a run's pairings, and its folder as the commands that replay them name it.
struct run_losses {
    std::string dir;
    std::vector<pairing_losses> pairings;  // as the record's
};

// The losses of every pairing of the folder's record, read from its rounds log
// (runrecord/run_rounds.h, which also gives the failures); `dir` names the folder in commands.
status read_round_losses(const run_folder& folder, const std::string& dir, run_losses& out);

// "trace-replay DIR --pairing A,B --round R", DIR quoted for a POSIX shell where it needs it.
std::string replay_command_text(const std::string& dir, std::uint32_t a, std::uint32_t b, std::uint64_t round);

// "rounds lost", then per pairing "A NAME vs B NAME" and for each side the rounds it lost, one
// line each: the round, the cycle it ended in and the command that replays it ("lost no round"
// for a side without losses). Names are shown with printable().
void write_round_losses_text(text_out& out, const run_record& record, const run_losses& losses);

// <h2>Rounds lost</h2> and per pairing a <table class="losses" id="losses-K"> (K its place in the
// record) of the rounds each side lost: the side, the round, the cycle and the command; names and
// the command escaped as text.
void write_round_losses_html(text_out& out, const run_record& record, const run_losses& losses);

// The CSS rules of the losses tables.
extern const std::string_view ROUND_LOSSES_STYLE;

}  // namespace redtrace
