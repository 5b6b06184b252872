// Test helpers: load-file text through the loader, and warriors compared field by field.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "assembler/assemble.h"
#include "loader/warrior.h"

namespace redtrace::test {

// Loads `text` with the loader and `core_size`; fails the test when the loader rejects it.
warrior load_with_loader(const std::string& text, std::int32_t core_size);

// Every field the loader's record holds: length, start, PIN and each instruction.
testing::AssertionResult same_record(const assembled_warrior& assembled, const warrior& loaded);

// Reads a whole file; fails the test when it cannot.
std::string read_file(const std::string& path);

}  // namespace redtrace::test
