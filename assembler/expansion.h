// EQU and FOR expansion: counters and EQU texts put into lines, EQU lines read, FOR blocks found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/constant_definition.h"
#include "assembler/parameters.h"
#include "assembler/source_lines.h"

namespace redtrace {

constexpr std::size_t MAX_EQU_NOTES = 4;  // EQU names noted for one line's messages

// A FOR counter while its block is read: `value` runs from 1 to the count.
struct for_counter {
    std::string name;
    std::int64_t value;
};

// Puts each counter's value in place of its name (the innermost counter of that name), and
// "&name" pasted at least two digits wide onto what stands before it. A name right after '.'
// (a modifier) stays as it is.
std::string substitute_counters(std::string_view text, const std::vector<for_counter>& counters);

struct equ_definition {
    std::string text;  // lines joined by '\n'
    int line = 0;      // where NAME EQU stands; 0 for a constant given from outside the source
    // A constant given from outside: the source's own NAME EQU (and its continuation lines) is
    // read once and left out; `overridden` says it has been read.
    bool given = false;
    bool overridden = false;
};

struct equ_table {
    std::unordered_map<std::string, equ_definition> definitions;
    std::string continued;  // the name the next "EQU TEXT" line extends; empty for none
};

// The table holding `constants`, each as NAME EQU VALUE from outside the source.
equ_table given_constants(std::span<const constant_definition> constants);

// The names of `constants` that no line of `lines` holds (outside comments other than ;assert,
// and not right after a '.'), in the order given.
std::vector<std::string> unused_constants(const std::vector<source_line>& lines,
                                          std::span<const constant_definition> constants);

// An EQU name a line used, and the line that defines it.
struct equ_use {
    std::string name;
    int line = 0;

    bool operator==(const equ_use&) const = default;
};

// Adds `use` to `uses` unless it is there already or `uses` holds MAX_EQU_NOTES.
void note_equ_use(std::vector<equ_use>& uses, const equ_use& use);

// For each line that used EQU names: the names and the lines that define them, in order.
using equ_use_notes = std::unordered_map<int, std::vector<equ_use>>;

// Appends `text` to `out` with every EQU name replaced by its text, again and again inside that
// text; notes in `notes[line]` the names `text` itself holds that the source defines, and adds to
// `*replaced` the names replaced, each counted once plus once per EQU text it stands inside. False
// after an error, with the message in `*error`: a name inside its own text, or `out` beyond
// `limit` bytes, where `*replaced` counts as bytes too (so that names with empty texts, however
// deep, cost what reading them costs).
bool substitute_equs(std::string_view text, const equ_table& equs, std::size_t limit, std::string& out,
                     equ_use_notes& notes, int line, std::string* error, std::size_t* replaced);

// Takes `code` (a line's code, counters put in) when it is "NAME EQU TEXT", or "EQU TEXT"
// extending the NAME just defined, and returns true; `*error` is then empty or what is wrong.
// Any other line returns false and ends the extending.
bool read_equ_line(std::string_view code, int line, const redcode_parameters& parameters, equ_table& equs,
                   std::string* error);

// Where each FOR block ends, found once for the whole file: `matching` holds, for a line whose
// first keyword is FOR, the index of its ROF with blocks nesting; `next` holds, for every line,
// the index of the first ROF line after it. lines.size() means none.
struct block_index {
    std::vector<std::size_t> matching;
    std::vector<std::size_t> next;
};

block_index index_blocks(const std::vector<source_line>& lines);

// The text before a ';' comment.
std::string_view code_part(std::string_view text);

}  // namespace redtrace
