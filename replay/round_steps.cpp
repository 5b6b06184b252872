// Replaying a round: the pairing's earlier rounds through run_pairing, the round itself turn by turn.
#include "replay/round_steps.h"

#include <string>

#include "battle/battle_warrior.h"
#include "battle/pairing.h"
#include "battle/random.h"
#include "battle/round.h"
#include "battle/round_loop.h"

namespace redtrace {

namespace {

// Records every turn of the round into a round_recording: the turn, and of the cells its step
// may have written those whose contents changed.
struct turn_recorder {
    round_recording& out;
    const instruction* cells;  // the core played in
    std::uint8_t side_of[2];   // the side that moves first in a cycle, and the other

    void turn(unsigned mover, std::uint32_t cycle, std::uint32_t pc, const instruction& fetched, std::uint8_t code,
              const step_touches& touches, const battle_side& side)
    {
        round_step step{};
        step.cycle = cycle;
        step.address = pc;
        step.fetched = fetched;
        step.side = side_of[mover];
        step.code = code;
        if (touches.pspace != step_touches::pspace_none) {
            step.pspace = touches.pspace == step_touches::pspace_stored ? REPLAY_PSPACE_STORED : REPLAY_PSPACE_LOADED;
            step.pspace_index = static_cast<std::uint16_t>(touches.pspace_index);
            step.pspace_value = touches.pspace_value;
        }
        step.first_write = static_cast<std::uint32_t>(out.writes.size());
        for (unsigned k = 0; k < touches.count; ++k) {
            const instruction before = touches.before[k];
            const instruction now = cells[touches.address[k]];
            if (now.word != before.word || now.a_value != before.a_value || now.b_value != before.b_value) {
                out.writes.push_back({touches.address[k], now});
                ++step.write_count;
            }
        }
        step.processes = side.queue.count;
        out.steps.push_back(step);
    }
};

// A side's P-space as it stands: location 0 its own result, the others its (maybe shared) values.
std::vector<std::uint16_t> pspace_of(const battle_side& side, std::uint32_t size)
{
    std::vector<std::uint16_t> values(side.pspace, side.pspace + size);
    values[0] = side.result;
    return values;
}

std::vector<std::uint32_t> queue_start(const process_queue& q)
{
    std::vector<std::uint32_t> pcs;
    for (std::uint32_t k = 0; k < q.count && k < REPLAY_QUEUE_KEPT; ++k) {
        pcs.push_back(q.slots[(q.head + k) & q.mask]);
    }
    return pcs;
}

}  // namespace

status replay_round(const battle_parameters& p, const redcode_warrior& a, const redcode_warrior& b,
                    std::uint64_t pairing_index, std::uint32_t round, round_recording& out)
{
    status st = check_battle_parameters(p, true);
    for (const redcode_warrior* w : {&a, &b}) {
        if (st.ok()) {
            st = check_battle_warrior(*w, p.core_size, p.max_length);
        }
    }
    if (!st.ok()) {
        return st;
    }
    if (round >= p.rounds) {
        return status_error(error_code::bad_parameters,
                            "round " + std::to_string(round) + " is not in 0 .. " + std::to_string(p.rounds - 1));
    }
    // The rounds before are played as trace-battle plays them: P-space and results carry over.
    pairing_workspace ws;
    battle_parameters before = p;
    before.rounds = round;
    run_pairing(ws, before, a, 0, b, 1, pairing_index, nullptr);
    splitmix64 generator = pairing_generator(p.seed, pairing_index);
    std::uint32_t position = 0;
    for (std::uint32_t r = 0; r <= round; ++r) {
        position = next_position(p, generator, r);
    }

    battle_core& core = ws.core;
    round_start(core, ws.sides, a, b, position);
    out = round_recording{};
    out.core_size = core.size;
    out.round = round;
    out.position_b = position % core.size;
    out.first = static_cast<std::uint8_t>(round % 2);
    out.length[0] = static_cast<std::uint32_t>(a.code.size());
    out.length[1] = static_cast<std::uint32_t>(b.code.size());
    out.start_pc[0] = ws.sides[0].queue.slots[ws.sides[0].queue.head];
    out.start_pc[1] = ws.sides[1].queue.slots[ws.sides[1].queue.head];
    out.initial_core = core.cells;
    out.pspace_shared = ws.sides[0].pspace == ws.sides[1].pspace;
    for (int k = 0; k < 2; ++k) {
        out.pspace_before[k] = pspace_of(ws.sides[k], core.pspace_size);
    }
    const auto cycles = static_cast<std::uint32_t>(p.cycles);
    const std::uint8_t first = out.first;
    const auto second = static_cast<std::uint8_t>(1 - first);
    // Room for every turn at once: growing the vectors would copy megabytes.
    out.steps.reserve(2 * std::size_t{cycles});
    out.writes.reserve(2 * std::size_t{cycles});
    turn_recorder recorder{out, core.cells.data(), {first, second}};
    const round_outcome outcome = play_observed_round(core, ws.sides, first == 1, cycles, recorder);
    out.winner = outcome.winner;
    out.executed[0] = outcome.executed[0];
    out.executed[1] = outcome.executed[1];
    set_round_results(ws.sides, outcome, core.size);
    for (int k = 0; k < 2; ++k) {
        out.pspace_after[k] = pspace_of(ws.sides[k], core.pspace_size);
        out.queue_after[k] = queue_start(ws.sides[k].queue);
    }
    // The cycles begun: the first mover executed one in each.
    out.cycles = outcome.executed[first];
    return status_ok();
}

std::vector<instruction> core_after_cycles(const round_recording& r, std::uint32_t cycles)
{
    std::vector<instruction> core = r.initial_core;
    for (const round_step& step : r.steps) {
        if (step.cycle >= cycles) {
            break;
        }
        for (std::uint32_t k = 0; k < step.write_count; ++k) {
            const cell_write& w = r.writes[step.first_write + k];
            core[w.address] = w.cell;
        }
    }
    return core;
}

}  // namespace redtrace
