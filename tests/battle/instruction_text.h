// Test helper: an instruction from its load-file text, e.g. "ADD.A {0, #-1", values taken mod N.
#pragma once

#include <cstdint>
#include <string>

#include "common/instruction.h"

namespace redtrace::test {

// Parses "OP.MOD <mode><number>, <mode><number>"; aborts the test program on bad text.
instruction parse_instruction(const std::string& text, std::uint32_t core_size);

}  // namespace redtrace::test
