// How names in expressions get their values: labels first, then the predefined constants.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "assembler/expression.h"
#include "assembler/parameters.h"

namespace redtrace {

using label_table = std::unordered_map<std::string, std::uint32_t>;  // label -> instruction index

// What a lookup reads; it must outlive every lookup made from it.
struct name_scope {
    const label_table* labels;
    const redcode_parameters* parameters;
};

// The value of a predefined name (CORESIZE, CURLINE, ...) with CURLINE `current`; false when
// `word` names none.
bool predefined_value(const redcode_parameters& parameters, std::string_view word, std::int64_t current,
                      std::int64_t* value);

// Labels as instruction indices: for ORG, END, PIN, FOR and ;assert.
name_lookup absolute_lookup(const name_scope& scope, std::uint32_t current);

// Labels as distances from the instruction at `current`: for operands.
name_lookup relative_lookup(const name_scope& scope, std::uint32_t current);

}  // namespace redtrace
