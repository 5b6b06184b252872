// warrior-list's command line: core size, warrior number, the range listed, the file and its form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/redcode_parameters.h"
#include "programs/support/command_entry.h"

namespace redtrace {

struct warrior_list_options {
    std::int64_t core_size = DEFAULT_CORE_SIZE;
    std::int64_t number = 1;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool has_to = false;
    bool source = false;  // FILE is Redcode source for the assembler, not a load file
    const char* path = nullptr;
};

extern const command_text WARRIOR_LIST_TEXT;
extern const command_definition<warrior_list_options> WARRIOR_LIST_COMMAND;

std::vector<option_doc> warrior_list_option_docs();

}  // namespace redtrace
