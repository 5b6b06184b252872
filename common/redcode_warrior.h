// The warrior as every layer sees it: instructions, start, PIN, name, author and source lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/instruction.h"

namespace redtrace {

// Where an instruction was written, when it came from Redcode source.
struct instruction_source {
    std::uint32_t number = 0;  // 1-based line number in the source file
    std::string text;          // the line as written, without its newline
};

// A warrior made by the assembler or converted from the loader's record, played by the
// simulator. Values are checked by whoever plays it (check_battle_warrior).
struct redcode_warrior {
    std::vector<instruction> code;  // operand values below the core size, start flags clear
    std::uint32_t start = 0;        // index of the first instruction to execute, below code.size()
    bool has_pin = false;
    std::uint64_t pin = 0;  // compared only when has_pin is set; the low 16 bits of the PIN
    std::string name;       // empty when the source names none
    std::string author;
    // One per instruction when the warrior came from source, else empty.
    std::vector<instruction_source> lines;
};

}  // namespace redtrace
