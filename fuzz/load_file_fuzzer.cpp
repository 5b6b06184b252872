// Fuzz target: the load-file tokenizer, statement parser and loader on arbitrary text, and the
// listing of whatever loads.
//
// The first two input bytes, little-endian, plus one are core_size (1 .. 65536);
// the rest is the load file, read through a memory stream.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/captured_output.h"
#include "listing/listing.h"
#include "loader/warrior.h"
#include "tests/support/fatal_throw.h"

namespace {

using redtrace::fuzz::captured_output;
using redtrace::fuzz::fuzz_finding;

// Every message the loader ends the process with; each is one line.
constexpr std::string_view LOADER_MESSAGES[] = {
    "token '",
    "too many instructions in warrior ",
    "starting address must be inside warrior body\n",
    "can't read file ",
};

void check_failure(int status, const captured_output& output)
{
    std::string_view err = output.err;
    bool known = false;
    for (std::string_view message : LOADER_MESSAGES) {
        known = known || err.starts_with(message);
    }
    if (status != 1 || !known || err.find('\n') != err.size() - 1 || !output.out.empty()) {
        fuzz_finding("a failed load did not end with exactly one loader message", output);
    }
}

void check_warrior(const redtrace::warrior& w, std::int32_t core_size, const captured_output& output)
{
    if (!output.out.empty() || !output.err.empty()) {
        fuzz_finding("a load that succeeded printed something", output);
    }
    if (w.length == 0 || w.length > redtrace::MAX_WARRIOR_LENGTH || w.start >= w.length || w.has_pin > 1 ||
        w.pin > 0xFFFF || (w.has_pin == 0 && w.pin != 0)) {
        fuzz_finding("the warrior's length, start or PIN is out of range", output);
    }
    for (std::uint32_t i = 0; i < w.length; ++i) {
        const redtrace::instruction& cell = w.code[i];
        if (cell.a_value >= core_size || cell.b_value >= core_size || (cell.word & redtrace::WORD_START_FLAG) != 0 ||
            (cell.word >> 15) != 0 || redtrace::word_opcode(cell.word) > 17 || redtrace::word_modifier(cell.word) > 6) {
            fuzz_finding("a loaded instruction holds a field out of range", output);
        }
        char text[redtrace::INSTRUCTION_TEXT_SIZE];
        redtrace::format_instruction(text, cell, static_cast<std::uint32_t>(core_size));
        if (std::strlen(text) >= sizeof text) {
            fuzz_finding("an instruction's text overran its buffer", output);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    redtrace::test::install_throwing_fatal_handler();
    std::int32_t core_size = 1 + (data[0] | data[1] << 8);
    // A copy of its own, so that reading past the text is seen by the address sanitizer.
    std::vector<char> text(data + 2, data + size);
    std::FILE* stream = text.empty() ? std::fopen("/dev/null", "r") : fmemopen(text.data(), text.size(), "r");
    if (stream == nullptr) {
        std::perror("fmemopen");
        std::abort();
    }

    redtrace::warrior w{};
    w.number = 3;
    bool loaded = false;
    int status = 0;
    captured_output output = redtrace::fuzz::capture_output([&] {
        try {
            redtrace::load_warrior(stream, &w, core_size, "fuzz");
            loaded = true;
        } catch (const redtrace::test::fatal_exit_thrown& thrown) {
            status = thrown.status;
        }
    });
    std::fclose(stream);
    if (loaded) {
        check_warrior(w, core_size, output);
    } else {
        check_failure(status, output);
    }
    return 0;
}
