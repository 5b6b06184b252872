// warrior-asm's command line: the parameters a source can read, and the file to assemble.
#pragma once

#include <string>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/parameters.h"
#include "programs/battle_setup/hill_presets.h"
#include "programs/support/option_table.h"

namespace redtrace {

struct warrior_asm_options {
    redcode_parameters parameters;
    const hill_preset* preset = nullptr;  // --preset, applied once the whole line is read
    given_parameters given;
    std::vector<constant_definition> constants;  // -D NAME=VALUE, in order
    const char* path = nullptr;
    bool help = false;
    bool version = false;
};

extern const command_text WARRIOR_ASM_TEXT;

std::vector<option_doc> warrior_asm_option_docs();

// Parses argv; an empty string on success, else the one-line reason for a usage error.
std::string parse_warrior_asm_options(int argc, char** argv, warrior_asm_options* options);

}  // namespace redtrace
