// The assembler: Redcode source text into a warrior, or the list of errors found in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/parameters.h"
#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

constexpr std::size_t MAX_REPORTED_ERRORS = 20;  // errors listed before giving up
// Lines read, FOR copies included: the file's own lines, plus this, plus 64 per instruction the
// warrior may hold.
constexpr std::size_t EXPANDED_LINES_ALLOWANCE = 1u << 16;
constexpr std::size_t EXPANDED_LINES_PER_INSTRUCTION = 64;
// Bytes read, FOR copies and EQU texts included: the file's own bytes plus this, plus 256 per
// instruction the warrior may hold. Each label, start and assertion kept for the end costs
// KEPT_ITEM_BYTES of it too, and the assertions' EQU texts, put in at the end, spend what is left.
// Reading a byte costs up to about 0.1 µs, so this keeps the time below a second.
constexpr std::size_t EXPANDED_BYTES_ALLOWANCE = 1u << 20;
constexpr std::size_t EXPANDED_BYTES_PER_INSTRUCTION = 256;
constexpr std::size_t KEPT_ITEM_BYTES = 64;
constexpr std::size_t MAX_SUBSTITUTED_LINE = 1u << 16;  // bytes of one line after EQU substitution
constexpr int MAX_SUBSTITUTION_DEPTH = 64;              // EQU names inside EQU texts
constexpr std::size_t MAX_FOR_DEPTH = 64;               // FOR blocks inside FOR blocks
constexpr std::size_t MAX_LABELS_PER_LINE = 1000;       // labels before one statement

// What the assembler made of a source: the warrior, or the list of errors found in it.
struct assembly_result {
    redcode_warrior warrior;  // meaningful when ok(); one source line per instruction
    // Empty when the source assembled. Else "FILE:LINE: message" lines in line order, each
    // followed by a line "FILE:LINE: note: EQU 'NAME', used on line N, is defined here" for every
    // EQU name (up to four) that line used.
    std::vector<std::string> errors;
    std::vector<std::string> warnings;  // "FILE: warning: message" lines; also when ok

    bool ok() const { return errors.empty(); }
};

// The result as a status: error_code::assembly_errors with the error lines joined by newlines
// when it failed.
status assembly_status(const assembly_result& result);

// Assembles `source`; `file_name` only prefixes the messages. Never prints; time and memory
// stay bounded by the limits above whatever the bytes. `parameters` must pass
// check_parameters(parameters, parameter_use::source). Each of `constants` (names checked by
// add_constant_definition) is defined as by NAME EQU VALUE above the first line, and wins over
// the source's own EQU of that name; one the source never names is an error
// "FILE: 'NAME' is given a value but the source never uses it: check the name", listed first.
assembly_result assemble_source(std::string_view source, std::string_view file_name,
                                const redcode_parameters& parameters,
                                std::span<const constant_definition> constants = {});

// Reads the file at `path` ("-" is standard input, left open) once, a regular file of at most
// WARRIOR_FILE_MAX_BYTES (common/file_bytes.h), and assembles it. A file that cannot be opened
// or read gives one error "PATH: can't open file: WHY" or "PATH: can't read file: WHY".
assembly_result assemble_file(const char* path, const redcode_parameters& parameters,
                              std::span<const constant_definition> constants = {});

}  // namespace redtrace
