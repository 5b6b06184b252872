// trace-merge's command line: the output folder, the shard folders, the rounds log.
#pragma once

#include <string>
#include <vector>

#include "programs/support/command_entry.h"

namespace redtrace {

extern const command_text TRACE_MERGE_TEXT;

// The name of a shard's rounds log in its folder when its record names none (shards written before folders kept it).
inline constexpr char SHARD_ROUNDS_LOG_NAME[] = "rounds.csv";

struct merge_command {
    std::string out_dir;
    std::vector<std::string> shard_dirs;  // as given
    bool has_rounds_log = false;
    std::string rounds_log;
};

extern const command_definition<merge_command> TRACE_MERGE_COMMAND;

std::vector<option_doc> trace_merge_option_docs();

// Reads argv into `command` through the command entry.
command_start parse_merge_command(int argc, char** argv, merge_command& command);

}  // namespace redtrace
