// warrior-tune's command line: the constants varied, the search, the battle options, the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/battle_setup/battle_options.h"
#include "programs/support/command_entry.h"
#include "tune/tuned_constant.h"
#include "tune/variant_search.h"

namespace redtrace {

extern const command_text WARRIOR_TUNE_TEXT;

constexpr std::int64_t DEFAULT_TUNE_BUDGET = 1000;
constexpr std::size_t TUNE_TOP_VARIANTS = 10;

struct tune_command : battle_setup {
    std::vector<tuned_constant> constants;  // --vary, in order
    bool search_given = false;
    tune_search search = tune_search::grid;  // when not given: grid if it fits the budget, else refine
    std::int64_t budget = DEFAULT_TUNE_BUDGET;
    unsigned threads = 1;
    std::string warrior_file;  // the tuned warrior
    std::vector<std::string> opponent_files;
    std::string csv;   // "" when not asked for
    std::string best;  // "" when not asked for
    std::string html;  // "" when not asked for
    bool has_shard = false;
    std::uint64_t shard_index = 0;
    std::uint64_t shard_count = 1;
    std::string resume;                   // --resume FILE: "" when not asked for
    std::string merge;                    // --merge OUT.csv: "" when not merging
    std::vector<std::string> shard_csvs;  // the operands of --merge
    bool quiet = false;
    std::int64_t confirm = 0;         // --confirm K: the best K played again; 0 without
    std::int64_t confirm_rounds = 0;  // --confirm-rounds R; 0: the rounds of the search
};

// The seed of the confirmation's placements: another stream than the search's.
constexpr std::uint64_t confirmation_seed(std::uint64_t seed)
{
    return seed ^ 0x636F6E6669726D00ull;
}

extern const command_definition<tune_command> WARRIOR_TUNE_COMMAND;

std::vector<option_doc> warrior_tune_option_docs();

// Reads argv into `command` through the command entry.
command_start parse_tune_command(int argc, char** argv, tune_command& command);

}  // namespace redtrace
