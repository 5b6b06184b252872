// Executing one instruction: the core, a warrior's processes and P-space, and the step itself.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "battle/process_queue.h"
#include "common/instruction.h"

namespace redtrace {

// The core of one worker, reused from round to round.
struct battle_core {
    std::vector<instruction> cells;  // `size` cells
    std::uint32_t size = 0;
    std::uint32_t max_processes = 0;
    std::uint32_t pspace_size = 0;
};

// One warrior in a round: its processes and its P-space.
struct battle_side {
    process_queue queue;
    std::uint16_t* pspace = nullptr;  // pspace_size values, maybe shared by PIN; [0] is never used
    std::uint16_t result = 0;         // P-space location 0, the warrior's own
};

// Executes the instruction at `pc` (already taken off side.queue) for `side`: evaluates both
// operands with their side effects, acts on the core or P-space and queues the program counters
// the instruction yields. Requires every core cell to hold an opcode up to STP and a modifier up
// to I, values below core.size, pc below core.size and side.queue.count below max_processes.
// Returns the executed instruction's exec_code.
std::uint8_t execute_instruction(battle_core& core, battle_side& side, std::uint32_t pc);

// The precomputed dispatch: the step function of every instruction word, indexed by its low 14
// bits. The instructions warriors spend most turns in have a step per pair of modes, the rest
// one step per opcode and modifier that reads the modes from the word. Words with an opcode
// above STP or a modifier above I, which checked warriors never hold, index a step that acts
// as DAT.
// The cells one step may have written, each once with its contents before the step: the
// intermediate cells of its indirect operands (A's, then B's) and its B target, in that order.
// An LDP or STP step also notes its P-space location (reduced by the P-space size; 0 is the
// warrior's own) and the value it loaded or stored.
struct step_touches {
    enum pspace_access : std::uint8_t { pspace_none, pspace_loaded, pspace_stored };

    std::uint32_t address[3] = {};
    instruction before[3] = {};
    unsigned count = 0;
    pspace_access pspace = pspace_none;
    std::uint32_t pspace_index = 0;
    std::uint16_t pspace_value = 0;

    void note_pspace(pspace_access access, std::uint32_t index, std::uint16_t value)
    {
        pspace = access;
        pspace_index = index;
        pspace_value = value;
    }

    void note(const instruction* cells, std::uint32_t a)
    {
        for (unsigned k = 0; k < count; ++k) {
            if (address[k] == a) {
                return;
            }
        }
        address[count] = a;
        before[count] = cells[a];
        ++count;
    }
};

// execute_instruction that also notes in `touches` (empty on entry) the cells the step may
// write, for an observer of the turn's writes. Slower than the table: not for plain play.
std::uint8_t execute_instruction_touching(battle_core& core, battle_side& side, std::uint32_t pc,
                                          step_touches& touches);

using execute_step = std::uint8_t (*)(battle_core& core, battle_side& side, std::uint32_t pc);
constexpr std::uint32_t EXECUTE_TABLE_SIZE = 1u << 14;
extern const std::array<execute_step, EXECUTE_TABLE_SIZE> execute_table;

}  // namespace redtrace
