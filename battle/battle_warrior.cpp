// Checks that a warrior fits the core and the instruction set before it is played.
#include "battle/battle_warrior.h"

#include <string>

#include "common/names.h"

namespace redtrace {

// Tests a warrior from the whole to the parts, length and start first and then each cell, and
// stops at the first failure without changing anything. Playing relies on it: the opcode and
// modifier choose the step that runs, and operand values must lie inside the core.
status check_battle_warrior(const redcode_warrior& w, std::int64_t core_size, std::int64_t max_length)
{
    if (w.code.empty()) {
        return status_error(error_code::bad_warrior, "warrior has no instructions");
    }
    const auto length = static_cast<std::int64_t>(w.code.size());
    if (length > max_length) {
        return status_error(error_code::bad_warrior, "warrior has " + std::to_string(w.code.size()) +
                                                         " instructions, more than the maximum length " +
                                                         std::to_string(max_length));
    }
    // `start` counts from 0, so three instructions allow 0 .. 2.
    if (w.start >= w.code.size()) {
        return status_error(error_code::bad_warrior, "starting address must be inside warrior body");
    }
    for (std::size_t i = 0; i < w.code.size(); ++i) {
        const instruction& cell = w.code[i];
        // Opcode and modifier fields can hold numbers beyond the last real one, and bits 14 and up
        // must be clear.
        bool bad_word = word_opcode(cell.word) >= OPCODE_COUNT || word_modifier(cell.word) >= MODIFIER_COUNT ||
                        (cell.word >> 14) != 0;
        // In a core of 8000, 7999 passes and 8000 fails.
        if (bad_word || std::int64_t{cell.a_value} >= core_size || std::int64_t{cell.b_value} >= core_size) {
            return status_error(
                error_code::bad_warrior,
                "instruction " + std::to_string(i) + " of the warrior does not fit the core or the instruction set");
        }
    }
    return status_ok();
}

}  // namespace redtrace
