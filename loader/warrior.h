// Warrior loader: a whole Redcode load file into a warrior record.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/instruction.h"

namespace redtrace {

constexpr std::uint32_t MAX_WARRIOR_LENGTH = 100;  // instructions one warrior may hold

struct warrior {
    std::array<instruction, MAX_WARRIOR_LENGTH> code;  // slots from `length` on are not the warrior's
    std::uint32_t length;   // instructions loaded, 0 .. MAX_WARRIOR_LENGTH
    std::uint32_t start;    // index of the first instruction to execute, below length
    std::uint32_t has_pin;  // 1 when a PIN statement was read, else 0
    std::uint64_t pin;      // the PIN; only the low 16 bits can be non-zero
    std::int32_t number;    // set by the caller; shown in the too-many-instructions message
};

// Loads the warrior from `stream` up to its end or an END statement, each whole line through
// parse_statement with `core_size` (1 .. 65536). Sets length, start, has_pin and pin; leaves
// number alone. Every failure ends the process through fatal_error with exit status 1:
// a syntax error, a 101st instruction, a start index not below length, and a read error on the
// stream, reported as "can't read file <stream_name>" ("-" names standard input).
void load_warrior(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name = "-");

// Loads the warrior from the file at `path`; exactly "-" reads standard input, which is left
// open. Any other path is opened in text mode and closed again. Ends the process like
// load_warrior, and with "can't open file <path>" when the file cannot be opened.
void load_warrior_file(const char* path, warrior* w, std::int32_t core_size);

}  // namespace redtrace
