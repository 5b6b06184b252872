// Constants given to the assembler from outside the source, as if the source said NAME EQU VALUE.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace redtrace {

// NAME EQU VALUE put in front of a source. Where the source defines NAME with EQU itself, this
// value wins; its assertions and every line see it.
struct constant_definition {
    std::string name;
    std::int64_t value = 0;
};

// Reads `text`, "NAME=VALUE" (VALUE a decimal integer, possibly negative), and appends it to
// `definitions`. Returns "" or, leaving `definitions` as it was, what to change: no '=', a NAME
// that is no name (letters, digits and '_', not starting with a digit), an opcode or pseudo-op,
// a predefined constant (CORESIZE, ...), a NAME given before, or a VALUE that is no integer.
std::string add_constant_definition(std::vector<constant_definition>& definitions, std::string_view text);

}  // namespace redtrace
