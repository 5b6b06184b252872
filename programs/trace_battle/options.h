// The command line of trace-battle: its options, their defaults and checks.
#pragma once

#include <string>
#include <vector>

#include "battle/battle_parameters.h"
#include "programs/support/option_table.h"
#include "programs/trace_battle/hill_presets.h"

namespace redtrace {

extern const command_text TRACE_BATTLE_TEXT;

// The parameters given on the command line: a preset sets only the others.
struct given_parameters {
    bool core_size = false;
    bool cycles = false;
    bool max_processes = false;
    bool max_length = false;
    bool min_distance = false;
};

struct battle_command {
    battle_parameters parameters;
    const hill_preset* preset = nullptr;  // --preset, applied once the whole line is read
    given_parameters given;
    bool pspace_given = false;  // else the P-space size follows the core size
    std::vector<std::string> warrior_files;  // in argument order
    std::vector<std::string> challenger_files;  // --challenger, in order
    bool has_rounds_log = false;
    std::string rounds_log;
    bool has_out = false;
    std::string out_dir;
    unsigned threads = 1;
    bool load_file = false;  // warriors are load files, not Redcode source
    bool json = false;
    bool profile = false;  // --json: each warrior's listing and where it executed
    bool quiet = false;
    bool help = false;
    bool version = false;
};

std::vector<option_doc> trace_battle_option_docs();

// Parses argv into `command`. Returns 0 to go on, or the exit status after printing: 0 for
// --help (usage on standard output) and --version, 2 after a usage error (on standard error).
int parse_battle_command(int argc, char** argv, battle_command& command);

}  // namespace redtrace
