// Fuzz target: the assembler fed sources of deep EQU and FOR nests, made by a generator from the
// input, so that the fuzzer spends its time on what expands rather than on syntax errors.
//
// Each input byte pair is one line: the first byte's low three bits choose the kind (an EQU of
// names above it, repeated; a FOR with a count or an EQU name; a ROF; an instruction of names and
// counters; ORG, ;assert and a label pasting a counter; an EQU holding a whole instruction), the
// second the sizes and names. The FOR blocks left open are closed at the end. The assembler must
// end within the fuzzer's time and memory limits; what it accepts must print as a load file that
// the loader reads back into the same instructions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "fuzz/captured_output.h"
#include "loader/warrior.h"

namespace {

using redtrace::fuzz::captured_output;
using redtrace::fuzz::fuzz_finding;

struct generator {
    std::string source;
    std::vector<std::string> names;     // EQU names so far
    std::vector<std::string> counters;  // the counters of the open FOR blocks
    std::size_t open = 0;

    std::string name(std::uint8_t pick) const
    {
        if (!counters.empty() && (pick & 1) != 0) {
            return counters[pick % counters.size()];
        }
        return names.empty() ? std::to_string(pick) : names[pick % names.size()];
    }

    void line(std::uint8_t kind, std::uint8_t size)
    {
        switch (kind & 7) {
        case 0: {  // an EQU of the names above it, `size` terms long
            std::string text;
            for (unsigned k = 0; k <= size % 64u; ++k) {
                text += (k == 0 ? "" : (k % 3 == 0 ? "*" : "+")) + name(static_cast<std::uint8_t>(size + k * 7));
            }
            names.push_back("e" + std::to_string(names.size()));
            source += names.back() + " equ " + (size & 128 ? "(" + text + ")" : text) + "\n";
            break;
        }
        case 1: {  // FOR with a count or a name
            counters.push_back("c" + std::to_string(open));
            ++open;
            const std::string count = (size & 1) != 0 ? name(size) : std::to_string(size >> 1);
            source += counters.back() + " for " + count + "\n";
            break;
        }
        case 2:
            if (open != 0) {
                --open;
                counters.pop_back();
                source += "rof\n";
            }
            break;
        case 3: source += "mov.i " + name(size) + ", " + name(static_cast<std::uint8_t>(size >> 3)) + "\n"; break;
        case 4: source += "org " + name(size) + "\n"; break;
        case 5: source += ";assert " + name(size) + " >= 0 || 1\n"; break;
        case 6:
            source += (counters.empty() ? std::string("x") : "x&" + counters.back()) + " dat " + name(size) + "\n";
            break;
        default:  // an EQU that is a whole instruction, used as one
            names.push_back("i" + std::to_string(names.size()));
            source += names.back() + " equ spl " + name(size) + "\n" + names.back() + "\n";
            break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    generator g;
    for (std::size_t at = 0; at + 1 < size; at += 2) {
        g.line(data[at], data[at + 1]);
    }
    while (g.open-- != 0) {
        g.source += "rof\n";
    }
    g.source += "end\n";
    redtrace::redcode_parameters p;
    const redtrace::assembly_result result = redtrace::assemble_source(g.source, "nest", p);
    if (!result.ok()) {
        for (const std::string& error : result.errors) {
            if (!error.starts_with("nest")) {
                fuzz_finding("an error that does not name the source", captured_output{{}, error});
            }
        }
        return 0;
    }
    const std::string text = redtrace::format_load_file(result.warrior, p.core_size);
    redtrace::warrior loaded{};
    const redtrace::status read =
        redtrace::load_warrior_text_result(text, &loaded, static_cast<std::int32_t>(p.core_size));
    const redtrace::redcode_warrior again = redtrace::to_redcode_warrior(loaded);
    bool same = read.ok() && again.code.size() == result.warrior.code.size() && again.start == result.warrior.start;
    for (std::size_t k = 0; same && k < again.code.size(); ++k) {
        const redtrace::instruction x = again.code[k];
        const redtrace::instruction y = result.warrior.code[k];
        same = x.word == y.word && x.a_value == y.a_value && x.b_value == y.b_value;
    }
    if (!same) {
        fuzz_finding("an assembled warrior's load file does not read back the same", captured_output{{}, text});
    }
    return 0;
}
