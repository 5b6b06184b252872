// The executed instructions of a run by name.
#include "stats/opcode_counts.h"

namespace redtrace {

namespace {

// Splits an execution code into opcode index code / 8 and modifier index code % 8, so 10 is opcode
// 1 with modifier 2; named_opcode_counts lists the executed codes that pass this test and
// unnamed_count sums the rest, so no execution is counted twice or lost between them.
bool named(unsigned code)
{
    return code / 8 < OPCODE_COUNT && code % 8 < MODIFIER_COUNT;
}

}  // namespace

std::vector<opcode_count> named_opcode_counts(const trace_run& run)
{
    std::vector<opcode_count> counts;
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        // Skipping unnamed codes here keeps both name lookups below within their tables.
        if (!named(code) || run.histogram[code] == 0) {
            continue;
        }
        std::string_view opcode = opcode_names[code / 8];
        std::string_view modifier = modifier_names[code % 8];
        std::string name(opcode);
        name.push_back('.');
        name.append(modifier);
        counts.push_back(opcode_count{code, opcode, modifier, std::move(name), run.histogram[code]});
    }
    return counts;
}

std::uint64_t unnamed_count(const trace_run& run)
{
    std::uint64_t total = 0;
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        if (!named(code)) {
            total += run.histogram[code];
        }
    }
    return total;
}

}  // namespace redtrace
