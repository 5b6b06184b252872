// Test helpers: load-file text through the loader, the loader's record, warriors compared field by field.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "assembler/assemble.h"
#include "loader/warrior.h"

namespace redtrace::test {

// Loads `text` with the loader and `core_size`; fails the test when the loader rejects it.
warrior load_with_loader(const std::string& text, std::int32_t core_size);

// Fills the loader's record `out` from `in` (code, length, start, has_pin, pin; number is left
// alone). Fails with error_code::load_too_many, `out` untouched, when the warrior is longer than
// the record holds.
status to_loader_warrior(const redcode_warrior& in, warrior* out);

// Every field the loader's record holds: length, start, PIN and each instruction.
testing::AssertionResult same_record(const redcode_warrior& assembled, const warrior& loaded);

// Reads a whole file; fails the test when it cannot.
std::string read_file(const std::string& path);

}  // namespace redtrace::test
