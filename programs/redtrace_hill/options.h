// The command line of redtrace-hill: its actions, options, defaults and checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hill/hill_store.h"
#include "programs/battle_setup/battle_options.h"
#include "programs/support/command_entry.h"
#include "programs/support/option_table.h"

namespace redtrace {

extern const command_text REDTRACE_HILL_TEXT;

struct hill_command : battle_setup {
    std::string action;              // create, player, submit, run, serve, standings, history or backup
    std::vector<std::string> words;  // the operands after the action: DB first
    std::int64_t size = HILL_DEFAULT_SIZE;
    bool open = false;
    std::string player;
    bool wait = false;
    bool once = false;
    bool slurm = false;        // run: each challenge's pairings as a Slurm job array
    std::uint64_t shards = 1;  // with --slurm: the array's tasks
    bool json = false;
    unsigned threads = 1;
    std::int64_t challenges_per_hour = 0;   // create: per player, 0 for no limit
    std::string listen_host = "127.0.0.1";  // serve: the address of --listen
    int listen_port = 8080;                 // serve: the port of --listen, 0 for one the system chooses
    unsigned workers = 1;                   // serve
    std::int64_t queue_limit = 1000;        // serve
    bool help = false;
    bool version = false;
};

std::vector<option_doc> redtrace_hill_option_docs();

// Parses argv into `command`. Returns 0 to go on, or the exit status after printing: 0 for
// --help (usage on standard output) and --version, 2 after a usage error (on standard error).
command_start parse_hill_command(int argc, char** argv, hill_command& command);

}  // namespace redtrace
