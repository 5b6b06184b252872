// The executed instructions of a run by name: the histogram as the stats outputs show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/trace_run.h"

namespace redtrace {

struct opcode_count {
    unsigned code;              // the execution code, opcode index * 8 + modifier index
    std::string_view opcode;    // "MOV"
    std::string_view modifier;  // "I"
    std::string name;           // "MOV.I"
    std::uint64_t count;
};

// Every execution code that has a name (opcode 0-17, modifier 0-6) and was executed, in code
// order (opcode order, then modifier order).
std::vector<opcode_count> named_opcode_counts(const trace_run& run);

// How many executed codes have no name (modifier 7, or opcode 18).
std::uint64_t unnamed_count(const trace_run& run);

}  // namespace redtrace
