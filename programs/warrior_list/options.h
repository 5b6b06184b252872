// warrior-list's command line: core size, warrior number, the range listed, the file and its form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/support/option_table.h"

namespace redtrace {

struct warrior_list_options {
    std::int64_t core_size = 8000;
    std::int64_t number = 1;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool has_to = false;
    bool source = false;  // FILE is Redcode source for the assembler, not a load file
    bool help = false;
    bool version = false;
    const char* path = nullptr;
};

extern const command_text WARRIOR_LIST_TEXT;

std::vector<option_doc> warrior_list_option_docs();

// Parses argv; an empty string on success, else the one-line reason for a usage error.
std::string parse_warrior_list_options(int argc, char** argv, warrior_list_options* options);

}  // namespace redtrace
