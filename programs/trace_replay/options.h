// The command line of trace-replay: the battle's options, the pairing and round, the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_shape.h"
#include "programs/battle_setup/battle_options.h"
#include "programs/support/command_entry.h"

namespace redtrace {

extern const command_text TRACE_REPLAY_TEXT;

struct replay_command : battle_setup {
    bool has_pairing = false;
    std::uint32_t pairing_a = 0;
    std::uint32_t pairing_b = 1;
    std::uint32_t round = 0;
    bool has_round = false;
    bool has_loss_of = false;
    std::string loss_of;  // --loss-of W: a warrior's index or name
    bool has_nth = false;
    std::uint64_t nth = 0;  // --nth K: which of its losses, from 0
    bool json = false;
    bool core = false;
    bool pspace = false;
    bool has_at = false;
    std::uint32_t at = 0;
    bool has_html = false;
    std::string html_file;
    std::string run_dir;              // the DIR operand, when the run comes from its battle.json
    bool parameters_given = false;    // any option of the battle's setup, which DIR does not take
    std::uint64_t pairing_index = 0;  // the pairing's number in play order, set once it is found
};

extern const command_definition<replay_command> TRACE_REPLAY_COMMAND;

std::vector<option_doc> trace_replay_option_docs();

// Reads argv into `command` through the command entry.
command_start parse_replay_command(int argc, char** argv, replay_command& command);

// The pairing (a, b) and round of `command` in the run of shape `run` (all of its warriors, or
// its challengers against the others, and in a shard only the shard's pairings): sets
// command.pairing_index to the pairing's number in play order (the first pairing the run plays
// when --pairing was not given) and checks the round against the rounds per pairing. Returns the
// usage error, or "".
std::string find_replayed_pairing(replay_command& command, const run_shape& run);

// Prints a usage error for trace-replay and returns 2.
int replay_usage_error(const std::string& message);

}  // namespace redtrace
