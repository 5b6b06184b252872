// One round of a pairing played again turn by turn, each turn recorded with the cells it changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/battle_parameters.h"
#include "common/instruction.h"
#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

// A cell a turn changed and its contents after the turn.
struct cell_write {
    std::uint32_t address;
    instruction cell;
};

// One executed instruction.
struct round_step {
    std::uint32_t cycle;
    std::uint32_t address;       // the executed cell (warrior a's first cell is 0)
    instruction fetched;         // the cell as it was fetched
    std::uint32_t processes;     // the warrior's processes after its turn
    std::uint32_t first_write;   // its writes are round_recording::writes[first_write ..]
    std::uint8_t write_count;    // at most 3: the cells its A and B operands go through, and B's target
    std::uint8_t side;           // 0 warrior a, 1 warrior b
    std::uint8_t code;           // the exec_code, as a trace records it
    std::uint8_t pspace;         // REPLAY_PSPACE_NONE, _LOADED (LDP) or _STORED (STP)
    std::uint16_t pspace_index;  // the P-space location read or written, reduced (0 is the warrior's own)
    std::uint16_t pspace_value;  // the value loaded or stored
};

constexpr std::uint8_t REPLAY_PSPACE_NONE = 0;
constexpr std::uint8_t REPLAY_PSPACE_LOADED = 1;
constexpr std::uint8_t REPLAY_PSPACE_STORED = 2;

// The processes of each warrior's queue kept after the round: enough for a viewer that shows
// the first 16 of a queue at any cycle (the steps give those that execute before the end).
constexpr std::size_t REPLAY_QUEUE_KEPT = 16;

constexpr int REPLAY_TIE = -1;

// A round as played: the core before the first turn, every turn in order and the outcome.
struct round_recording {
    std::uint32_t core_size = 0;
    std::uint32_t round = 0;
    std::uint32_t position_b = 0;
    std::uint32_t length[2] = {};           // the warriors' lengths: a's cells 0 .., b's position_b ..
    std::uint32_t start_pc[2] = {};         // each warrior's first program counter
    std::uint8_t first = 0;                 // the side that moves first in every cycle
    std::vector<instruction> initial_core;  // core_size cells, both warriors placed
    std::vector<round_step> steps;          // in play order: cycle 0 first then second, cycle 1 ...
    std::vector<cell_write> writes;
    int winner = REPLAY_TIE;         // 0 warrior a, 1 warrior b, or REPLAY_TIE
    std::uint32_t executed[2] = {};  // instructions each executed
    std::uint32_t cycles = 0;        // cycles played, the last maybe cut short by a death
    // Each warrior's P-space (location 0 first, its own: the previous round's result) before the
    // round's first turn, and after the round as the next round finds it (location 0 this
    // round's result). Shared by PIN: one P-space written by both, location 0 aside.
    std::vector<std::uint16_t> pspace_before[2];
    std::vector<std::uint16_t> pspace_after[2];
    bool pspace_shared = false;
    // The first REPLAY_QUEUE_KEPT processes of each warrior's queue after the last turn, in order.
    std::vector<std::uint32_t> queue_after[2];
};

// Plays rounds 0 .. round - 1 of the pairing of `a` and `b` (pairing number `pairing_index` in
// play order, which sets the placements) untraced, then round `round` turn by turn into `out`,
// with the engine trace-battle plays with, so that outcome and executed codes are the same.
// The parameters are checked as for a traced battle (at most LARGEST_TRACED_CYCLES cycles) and
// the warriors as check_battle_warrior does; `round` must be below p.rounds. Error codes:
// bad_parameters, bad_warrior.
status replay_round(const battle_parameters& p, const redcode_warrior& a, const redcode_warrior& b,
                    std::uint64_t pairing_index, std::uint32_t round, round_recording& out);

// The core after the first `cycles` cycles of the round (every turn of those cycles applied).
std::vector<instruction> core_after_cycles(const round_recording& r, std::uint32_t cycles);

}  // namespace redtrace
