// warrior-asm's command line: the parameters a source can read, and the file to assemble.
#pragma once

#include <string>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/parameters.h"
#include "programs/battle_setup/hill_presets.h"
#include "programs/support/command_entry.h"

namespace redtrace {

struct warrior_asm_options {
    redcode_parameters parameters;
    const hill_preset* preset = nullptr;  // --preset, applied once the whole line is read
    given_parameters given;
    std::vector<constant_definition> constants;  // -D NAME=VALUE, in order
    const char* path = nullptr;
};

extern const command_text WARRIOR_ASM_TEXT;
extern const command_definition<warrior_asm_options> WARRIOR_ASM_COMMAND;

std::vector<option_doc> warrior_asm_option_docs();

}  // namespace redtrace
