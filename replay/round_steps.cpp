// Replaying a round: the pairing's earlier rounds through run_pairing, the round itself turn by turn.
#include "replay/round_steps.h"

#include <string>

#include "battle/battle_warrior.h"
#include "battle/execute.h"
#include "battle/pairing.h"
#include "battle/random.h"
#include "battle/round.h"
#include "common/names.h"

namespace redtrace {

namespace {

// The cells one turn may write: the intermediate cells of both operands (their increments and
// decrements) and the B target (the opcode's write). The B operand is read after the A operand's
// side effects, which this follows on a copy of the one or two cells they concern.
struct touched_cells {
    std::uint32_t address[3] = {};
    unsigned count = 0;

    void add(std::uint32_t a)
    {
        for (unsigned k = 0; k < count; ++k) {
            if (address[k] == a) {
                return;
            }
        }
        address[count++] = a;
    }
};

bool is_indirect(unsigned mode)
{
    return mode != MODE_DIRECT && mode != MODE_IMMEDIATE;
}

bool reads_a_field(unsigned mode)
{
    return mode == MODE_A_INDIRECT || mode == MODE_A_PREDECREMENT || mode == MODE_A_POSTINCREMENT;
}

touched_cells cells_a_turn_may_write(const battle_core& core, std::uint32_t pc)
{
    const std::uint32_t n = core.size;
    const instruction ir = core.cells[pc];
    touched_cells t;
    const unsigned a_mode = word_a_mode(ir.word);
    const unsigned b_mode = word_b_mode(ir.word);
    const std::uint32_t a_cell = (pc + ir.a_value) % n;
    const std::uint32_t b_cell = (pc + ir.b_value) % n;
    if (is_indirect(a_mode)) {
        t.add(a_cell);
    }
    // B's intermediate cell as the A operand leaves it.
    instruction b_inter = core.cells[b_cell];
    if (is_indirect(a_mode) && a_cell == b_cell) {
        std::uint16_t& field = reads_a_field(a_mode) ? b_inter.a_value : b_inter.b_value;
        if (a_mode == MODE_A_PREDECREMENT || a_mode == MODE_B_PREDECREMENT) {
            field = static_cast<std::uint16_t>(field == 0 ? n - 1 : field - 1u);
        } else if (a_mode == MODE_A_POSTINCREMENT || a_mode == MODE_B_POSTINCREMENT) {
            field = static_cast<std::uint16_t>(field + 1u == n ? 0 : field + 1u);
        }
    }
    std::uint32_t b_pointer = 0;
    if (b_mode == MODE_DIRECT) {
        b_pointer = ir.b_value;
    } else if (b_mode != MODE_IMMEDIATE) {
        t.add(b_cell);
        std::uint32_t field = reads_a_field(b_mode) ? b_inter.a_value : b_inter.b_value;
        if (b_mode == MODE_A_PREDECREMENT || b_mode == MODE_B_PREDECREMENT) {
            field = field == 0 ? n - 1 : field - 1;
        }
        b_pointer = (ir.b_value + field) % n;
    }
    t.add((pc + b_pointer) % n);
    return t;
}

// One turn of `side` recorded into `out`. Returns false when the warrior has no process left.
bool record_turn(battle_core& core, battle_side& side, std::uint8_t side_index, std::uint32_t cycle,
                 round_recording& out)
{
    const std::uint32_t pc = process_queue_pop(side.queue);
    round_step step{};
    step.cycle = cycle;
    step.address = pc;
    step.fetched = core.cells[pc];
    step.side = side_index;
    step.first_write = static_cast<std::uint32_t>(out.writes.size());
    const touched_cells touched = cells_a_turn_may_write(core, pc);
    instruction before[3];
    for (unsigned k = 0; k < touched.count; ++k) {
        before[k] = core.cells[touched.address[k]];
    }
    step.code = execute_table[step.fetched.word & (EXECUTE_TABLE_SIZE - 1)](core, side, pc);
    for (unsigned k = 0; k < touched.count; ++k) {
        const instruction now = core.cells[touched.address[k]];
        if (now.word != before[k].word || now.a_value != before[k].a_value || now.b_value != before[k].b_value) {
            out.writes.push_back({touched.address[k], now});
            ++step.write_count;
        }
    }
    step.processes = side.queue.count;
    out.steps.push_back(step);
    return side.queue.count != 0;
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
        position = next_position(p, generator);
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
    const auto cycles = static_cast<std::uint32_t>(p.cycles);
    const std::uint8_t first = out.first;
    const auto second = static_cast<std::uint8_t>(1 - first);
    // Room for every turn at once: growing the vectors would copy megabytes.
    out.steps.reserve(2 * std::size_t{cycles});
    out.writes.reserve(2 * std::size_t{cycles});
    out.winner = REPLAY_TIE;
    out.executed[first] = cycles;
    out.executed[second] = cycles;
    out.cycles = cycles;
    for (std::uint32_t cycle = 0; cycle < cycles; ++cycle) {
        if (!record_turn(core, ws.sides[first], first, cycle, out)) {
            out.winner = second;
            out.executed[first] = cycle + 1;
            out.executed[second] = cycle;
            out.cycles = cycle + 1;
            break;
        }
        if (!record_turn(core, ws.sides[second], second, cycle, out)) {
            out.winner = first;
            out.executed[first] = cycle + 1;
            out.executed[second] = cycle + 1;
            out.cycles = cycle + 1;
            break;
        }
    }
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
