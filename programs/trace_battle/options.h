// The command line of trace-battle: its options, their defaults and checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_shape.h"
#include "programs/battle_setup/battle_options.h"
#include "programs/support/command_entry.h"

namespace redtrace {

extern const command_text TRACE_BATTLE_TEXT;

struct battle_command : battle_setup {
    bool has_rounds_log = false;
    std::string rounds_log;
    bool has_out = false;
    std::string out_dir;
    unsigned threads = 1;
    bool has_shard = false;  // --shard K/M: only the pairings whose number is K mod M
    run_shard shard;
    bool json = false;
    bool profile = false;  // --json: each warrior's listing and where it executed
    bool quiet = false;
};

extern const command_definition<battle_command> TRACE_BATTLE_COMMAND;

std::vector<option_doc> trace_battle_option_docs();

// Reads argv into `command` through the command entry (the threads default to the cores).
command_start parse_battle_command(int argc, char** argv, battle_command& command);

}  // namespace redtrace
