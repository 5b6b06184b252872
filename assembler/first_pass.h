// The first pass: lines read in order, EQU and FOR expanded, statements taken, labels indexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/expansion.h"
#include "assembler/line_errors.h"
#include "assembler/name_scope.h"
#include "assembler/parameters.h"
#include "assembler/source_lines.h"
#include "assembler/statement.h"

namespace redtrace {

// The error once the expansion budget (assemble.h) is spent.
constexpr const char* EXPANSION_TOO_LARGE =
    "FOR and EQU expand the source too far: by more than 1 MiB and 256 bytes per instruction the warrior may hold";

// An instruction as read, its operands still text: they are read once every label is known.
struct pending_instruction {
    int line = 0;
    bool valid = false;  // false after a syntax error: holds the index, assembles nothing
    unsigned opcode = 0;
    int modifier = -1;  // -1: the default for the opcode and modes
    operand_text a;
    operand_text b;
};

// An ORG, an END with an expression or a START label: the last one in the file sets the start.
struct start_event {
    int line = 0;
    std::string expression;   // empty for a START label
    std::uint32_t index = 0;  // a START label's index, or CURLINE where the expression stood
};

// A deferred expression: PIN or ;assert, read with absolute label values.
struct deferred_expression {
    int line = 0;
    std::string expression;
    std::uint32_t current = 0;  // CURLINE where it stood
};

struct first_pass {
    line_errors errors;
    label_table labels;
    std::vector<pending_instruction> code;
    std::vector<std::pair<int, std::string>> unknown_opcodes;  // line, word: a label or not
    std::vector<start_event> starts;
    std::optional<deferred_expression> pin;
    std::vector<deferred_expression> asserts;  // counters put in, EQU names not yet
    std::string name;
    std::string author;
    equ_table equs;
    // For each line that used EQU names: the names and the lines that define them, in order.
    equ_use_notes equ_uses;
    int last_line = 0;  // the last line read
    // What is left of the expansion budget once the lines are read: the assertions' EQU texts
    // are put in at the end and spend it too.
    std::size_t bytes_left = 0;
};

// Reads `lines`, from a source of `source_bytes` bytes, with `constants` defined as by EQU before
// the first line. Labels still waiting at the end label the end of the warrior. Time and memory
// stay bounded by the limits in assemble.h.
first_pass read_first_pass(const std::vector<source_line>& lines, std::size_t source_bytes,
                           const redcode_parameters& parameters, std::span<const constant_definition> constants);

}  // namespace redtrace
