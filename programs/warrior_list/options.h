// warrior-list's command line: core size, warrior number, the range listed, the file and its form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/parameters.h"
#include "common/redcode_parameters.h"
#include "programs/battle_setup/hill_presets.h"
#include "programs/support/command_entry.h"

namespace redtrace {

struct warrior_list_options {
    std::int64_t core_size = DEFAULT_CORE_SIZE;
    std::int64_t number = 1;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool has_to = false;
    bool source = false;                         // FILE is Redcode source for the assembler, not a load file
    const hill_preset* preset = nullptr;         // --preset
    bool core_size_given = false;                // else a preset sets it
    std::vector<constant_definition> constants;  // -D NAME=VALUE, with --source only
    redcode_parameters parameters;               // what a source reads: the preset's, with core_size
    const char* path = nullptr;
};

extern const command_text WARRIOR_LIST_TEXT;
extern const command_definition<warrior_list_options> WARRIOR_LIST_COMMAND;

std::vector<option_doc> warrior_list_option_docs();

}  // namespace redtrace
