// Test helper: instructions written as text.
#include "tests/battle/instruction_text.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/names.h"

namespace redtrace::test {

namespace {

// Splits one instruction's text at its first dot, space and comma, turns the names and mode
// characters into table indices, and wraps the numbers into the core. A missing separator, unknown
// name or too short operand prints the text and aborts, so no caller handles an error.
[[noreturn]] void bad(const std::string& text)
{
    std::fprintf(stderr, "bad instruction text in a test: %s\n", text.c_str());
    std::abort();
}

unsigned index_of_mode(char c, const std::string& text)
{
    for (unsigned k = 0; k < MODE_COUNT; ++k) {
        if (mode_chars[k] == c) {
            return k;
        }
    }
    bad(text);
}

std::uint16_t reduce(long value, std::uint32_t core_size)
{
    long n = static_cast<long>(core_size);
    // C++ remainders keep the dividend's sign, hence the second step: with 8000, -1 gives -1, then
    // 7999.
    return static_cast<std::uint16_t>(((value % n) + n) % n);
}

}  // namespace

instruction parse_instruction(const std::string& text, std::uint32_t core_size)
{
    std::size_t dot = text.find('.');
    std::size_t space = text.find(' ');
    std::size_t comma = text.find(',');
    if (dot == std::string::npos || space == std::string::npos || comma == std::string::npos) {
        bad(text);
    }
    std::string op = text.substr(0, dot);
    // For "ADD.A {0, #-1" the dot is at 3 and the space at 5, leaving one character, "A".
    std::string mod = text.substr(dot + 1, space - dot - 1);
    // The counts lie one past the last valid index, so they mark a name not found.
    unsigned opcode = OPCODE_COUNT;
    unsigned modifier = MODIFIER_COUNT;
    for (unsigned k = 0; k < OPCODE_COUNT; ++k) {
        opcode = opcode_names[k] == op ? k : opcode;
    }
    for (unsigned k = 0; k < MODIFIER_COUNT; ++k) {
        modifier = modifier_names[k] == mod ? k : modifier;
    }
    if (opcode == OPCODE_COUNT || modifier == MODIFIER_COUNT) {
        bad(text);
    }
    std::string a = text.substr(space + 1, comma - space - 1);
    std::string b = text.substr(comma + 1);
    while (!b.empty() && b[0] == ' ') {
        b.erase(0, 1);
    }
    // Each operand needs its mode character and something after it.
    if (a.size() < 2 || b.size() < 2) {
        bad(text);
    }
    instruction out;
    out.word = make_word(opcode, modifier, index_of_mode(a[0], text), index_of_mode(b[0], text));
    out.a_value = reduce(std::strtol(a.c_str() + 1, nullptr, 10), core_size);
    out.b_value = reduce(std::strtol(b.c_str() + 1, nullptr, 10), core_size);
    return out;
}

}  // namespace redtrace::test
