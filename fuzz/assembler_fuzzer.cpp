// Fuzz target: the assembler on arbitrary text, and the load file it prints read back by the
// loader and by the assembler into the same warrior.
//
// The first two input bytes, little-endian, plus one are core_size (1 .. 65536); the third,
// plus one, is the max length (1 .. 256); the rest is the source.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "common/fatal.h"
#include "common/names.h"
#include "fuzz/captured_output.h"
#include "loader/warrior.h"

namespace {

using redtrace::fuzz::captured_output;
using redtrace::fuzz::fuzz_finding;

// Runs one input through the assembler and checks whichever result comes back. A failed assembly
// goes to check_errors, which tests the number and form of its messages. A successful one goes to
// check_warrior, which tests field ranges, prints the warrior as a load file, and reads that text
// back through the assembler and then the loader. The loader can end in a fatal exit, so a handler
// turns that into this exception, and a broken expectation is reported through fuzz_finding.
struct fatal_exit_thrown {
    int status;
};

// Throwing unwinds out of the code that failed instead of ending the process. Only the
// load_warrior call in check_warrior catches it; from anywhere else it leaves the target uncaught.
[[noreturn]] void throw_on_fatal(int status)
{
    throw fatal_exit_thrown{status};
}

captured_output as_output(std::string what)
{
    return captured_output{{}, std::move(what)};
}

void check_errors(const redtrace::assembly_result& result, std::string_view source)
{
    // Text after the last newline counts as a line even when empty, so "a\n" has 2 lines and an
    // error reported at its very end is accepted.
    const std::size_t lines = static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')) + 1;
    // Notes share the list with the errors they explain, so they are counted apart and held to
    // their own limit.
    const auto notes =
        static_cast<std::size_t>(std::count_if(result.errors.begin(), result.errors.end(), [](const std::string& e) {
            return e.find(": note: EQU '") != std::string::npos;
        }));
    const std::size_t errors = result.errors.size() - notes;
    // The extra 1 leaves room for the closing "too many errors, stopped" entry, which is counted
    // as an error here. Notes may be up to four per error: 3 errors allow 12.
    if (errors == 0 || errors > redtrace::MAX_REPORTED_ERRORS + 1 || notes > 4 * errors) {
        fuzz_finding("a failed assembly did not list between one and the limit of errors", as_output(""));
    }
    for (const std::string& error : result.errors) {
        if (error == "fuzz: too many errors, stopped") {
            continue;
        }
        // "fuzz:LINE: message" with LINE a line of the source.
        std::size_t line = 0;
        // 5 is the length of "fuzz:". For "fuzz:12: x" the scan ends with at = 7 and line = 12; at
        // still 5 means there were no digits.
        std::size_t at = 5;
        while (at < error.size() && error[at] >= '0' && error[at] <= '9') {
            line = line * 10 + static_cast<std::size_t>(error[at++] - '0');
        }
        // The prefix test must come first: it ensures at least 5 characters, and compare throws
        // when its position is past the end of the string.
        if (!error.starts_with("fuzz:") || at == 5 || line < 1 || line > lines || error.compare(at, 2, ": ") != 0 ||
            error.find('\n') != std::string::npos) {
            fuzz_finding("an error is not FILE:LINE: message with a line of the source", as_output(error));
        }
    }
}

void check_warrior(const redtrace::redcode_warrior& w, const redtrace::redcode_parameters& p)
{
    // The code must not be empty, as start has to name an existing instruction, and each
    // instruction needs its source line. A warrior without a PIN must leave the field 0.
    if (w.code.empty() || w.code.size() > static_cast<std::size_t>(p.max_length) || w.start >= w.code.size() ||
        w.pin > 0xFFFF || (!w.has_pin && w.pin != 0) || w.lines.size() != w.code.size()) {
        fuzz_finding("the warrior's length, start, PIN or source lines are out of range", as_output(""));
    }
    // Values must already be reduced below core_size, and a packed word may use only its low 14
    // bits.
    for (const redtrace::instruction& cell : w.code) {
        if (cell.a_value >= p.core_size || cell.b_value >= p.core_size || (cell.word >> 14) != 0 ||
            redtrace::word_opcode(cell.word) >= redtrace::OPCODE_COUNT ||
            redtrace::word_modifier(cell.word) >= redtrace::MODIFIER_COUNT) {
            fuzz_finding("an assembled instruction holds a field out of range", as_output(""));
        }
    }
    // Comparing the two printed texts covers whatever the load file expresses, without listing
    // fields here.
    const std::string printed = redtrace::format_load_file(w, p.core_size);
    const redtrace::assembly_result again = redtrace::assemble_source(printed, "printed", p);
    if (!again.ok() || redtrace::format_load_file(again.warrior, p.core_size) != printed) {
        fuzz_finding("the printed load file does not assemble to the same warrior", as_output(printed));
    }
    // Longer warriors are checked through the assembler only; the loader comparison stops at this
    // length.
    if (w.code.size() > redtrace::MAX_WARRIOR_LENGTH) {
        return;
    }
    std::string text = printed;
    // The stream reads from the string's own storage, so text must outlive it and stay unchanged
    // until fclose. It is a copy because fmemopen takes a writable buffer and printed is const.
    std::FILE* stream = fmemopen(text.data(), text.size(), "r");
    if (stream == nullptr) {
        std::perror("fmemopen");
        std::abort();
    }
    redtrace::warrior loaded{};
    bool ok = false;
    captured_output output = redtrace::fuzz::capture_output([&] {
        try {
            redtrace::load_warrior(stream, &loaded, static_cast<std::int32_t>(p.core_size), "printed");
            // Reached only when load_warrior returns; after a fatal exit ok stays false and the
            // test below reports it.
            ok = true;
        } catch (const fatal_exit_thrown&) {
        }
    });
    std::fclose(stream);
    const redtrace::redcode_warrior read_back = redtrace::to_redcode_warrior(loaded);
    // The sizes are compared before std::equal, which gets no end for the second range and would
    // run past a shorter one.
    if (!ok || read_back.code.size() != w.code.size() || read_back.start != w.start || read_back.has_pin != w.has_pin ||
        read_back.pin != w.pin ||
        !std::equal(w.code.begin(), w.code.end(), read_back.code.begin(),
                    [](const redtrace::instruction& x, const redtrace::instruction& y) {
                        return x.word == y.word && x.a_value == y.a_value && x.b_value == y.b_value;
                    })) {
        // Puts the load file into the report in place of the captured out text, so the finding
        // shows what the loader was given.
        output.out = printed;
        fuzz_finding("the loader reads the printed load file into another warrior", output);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    // Set before any library code runs, so a fatal exit in this input already reaches the throwing
    // handler.
    redtrace::set_fatal_handler(throw_on_fatal);
    redtrace::redcode_parameters p;
    // The shift binds tighter than the |, so bytes 3F 1F give 1 + 0x1F3F = 8000. Adding 1 keeps
    // the core size from being 0.
    p.core_size = 1 + (data[0] | data[1] << 8);
    p.max_length = 1 + data[2];
    // A copy of its own, so that reading past the text is seen by the address sanitizer.
    const std::string source(reinterpret_cast<const char*>(data + 3), size - 3);
    const redtrace::assembly_result result = redtrace::assemble_source(source, "fuzz", p);
    if (result.ok()) {
        check_warrior(result.warrior, p);
    } else {
        check_errors(result, source);
    }
    return 0;
}
