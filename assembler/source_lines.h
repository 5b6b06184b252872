// Source text into numbered lines: the part of a file the assembler reads.
#pragma once

#include <string_view>
#include <vector>

namespace redtrace {

struct source_line {
    std::string_view text;  // without its newline and a carriage return before it
    int number;             // 1-based line number in the file
};

// The lines that are read: between the first ;redcode line and the next when there is one, else
// all. The views point into `source`.
std::vector<source_line> split_lines(std::string_view source);

}  // namespace redtrace
