// The tuned warrior's source: which names it defines with EQU, and the source with chosen
// values written into those lines.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tune/tuned_constant.h"

namespace redtrace {

// Whether a line of `source` reads NAME EQU ... (NAME at the line's start, possibly followed by
// ':'; EQU in any case).
bool source_defines(std::string_view source, std::string_view name);

// `source` with the text after EQU on each line defining a tuned constant replaced by its value
// in `values` (the comment after it kept), and `comment` (one line, without ';') as a comment
// line after a first line ";redcode...", else at the top.
std::string write_tuned_source(std::string_view source, std::span<const tuned_constant> constants,
                               const variant_values& values, std::string_view comment);

}  // namespace redtrace
