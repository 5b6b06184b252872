// A plain interpreter of the rules of play, written for clarity rather than speed.
#include "bench/plain_interpreter.h"

#include <deque>
#include <vector>

#include "battle/random.h"

namespace redtrace::bench {

namespace {

// Plays a pairing of two warriors round by round and counts wins, ties and executed instructions.
// plain_pairing keeps one machine for the whole pairing; for each round it clears the core, loads
// both programs through unpack and queues one process per warrior. It then calls step for the two
// players in turn until one has no process left or the cycles run out. step takes the front
// process, resolves both operands through operand and queues whatever survives at the back. The
// core lasts one round, while P-space and the last result carry over to the next.
struct cell {
    unsigned opcode, modifier, a_mode, b_mode;
    std::uint32_t a, b;
};

// The front of the queue runs next. pspace points at storage owned by plain_pairing, which both
// players may share; result is each player's own and stands in for P-space cell 0.
struct player {
    std::deque<std::uint32_t> processes;
    std::vector<std::uint32_t>* pspace;
    std::uint32_t result;
};

struct machine {
    std::vector<cell> core;
    std::uint32_t n;
    std::uint32_t max_processes;
    std::uint32_t pspace_size;

    std::uint32_t wrap(std::int64_t x) const
    {
        // % keeps the sign of the dividend, so a negative remainder needs n added: with n = 8000,
        // -1 gives 7999.
        std::int64_t m = x % static_cast<std::int64_t>(n);
        return static_cast<std::uint32_t>(m < 0 ? m + n : m);
    }

    // Pointer address of an operand and the copy of its cell, side effects in the rules' order.
    std::uint32_t operand(std::uint32_t pc, unsigned mode, std::uint32_t value, cell& reg)
    {
        // Immediate: the operand is the instruction's own cell. It is read from the core again, so
        // B sees what A's side effects did to it.
        if (mode == 1) {
            reg = core[pc];
            return pc;
        }
        if (mode == 0) {
            std::uint32_t addr = wrap(pc + value);
            reg = core[addr];
            return addr;
        }
        // The other modes go through a pointer cell c. A pre-decrement must come before the offset
        // is read: a field of 5 becomes 4, and 4 is the offset used.
        std::uint32_t c = wrap(pc + value);
        if (mode == 6) {
            core[c].a = wrap(std::int64_t{core[c].a} - 1);
        } else if (mode == 3) {
            core[c].b = wrap(std::int64_t{core[c].b} - 1);
        }
        std::uint32_t offset = (mode == 5 || mode == 6 || mode == 7) ? core[c].a : core[c].b;
        std::uint32_t addr = wrap(std::int64_t{c} + offset);
        // Copied before the post-increment, which matters when the pointer leads to itself: a
        // field of 0 is copied as 0 while the core ends up with 1.
        reg = core[addr];
        if (mode == 7) {
            core[c].a = wrap(std::int64_t{core[c].a} + 1);
        } else if (mode == 4) {
            core[c].b = wrap(std::int64_t{core[c].b} + 1);
        }
        return addr;
    }

    // Executes one instruction of w, whose queue must not be empty. A process survives only by
    // being pushed back, so returning without a push ends it.
    void step(player& w)
    {
        std::uint32_t pc = w.processes.front();
        w.processes.pop_front();
        cell ir = core[pc];
        cell air, bir;
        // A is resolved completely, side effects included, before B, and both are resolved for
        // every opcode, even DAT and NOP.
        std::uint32_t a_addr = operand(pc, ir.a_mode, ir.a, air);
        std::uint32_t b_addr = operand(pc, ir.b_mode, ir.b, bir);
        // Results go to the core through t, while bir keeps the B cell as it was when copied.
        cell& t = core[b_addr];
        std::uint32_t next = wrap(pc + 1);
        bool dies = false;
        switch (ir.opcode) {
        case 0:  // DAT
            return;
        case 1:  // SPL
            w.processes.push_back(next);
            // The continuing process is already counted here: with a limit of 8 and 7 others
            // waiting, the push above makes 8 and no new process starts.
            if (w.processes.size() < max_processes) {
                w.processes.push_back(a_addr);
            }
            return;
        case 2:  // MOV
            switch (ir.modifier) {
            case 1: t.a = air.a; break;
            case 2: t.b = air.b; break;
            case 3: t.b = air.a; break;
            case 4: t.a = air.b; break;
            case 0:
                t.a = air.a;
                t.b = air.b;
                break;
            case 5:
                t.b = air.a;
                t.a = air.b;
                break;
            default: t = air; break;
            }
            break;
        case 4:
        case 6:
        case 13: {  // ADD, SUB, MUL
            auto f = [&](std::uint32_t x, std::uint32_t y) {
                // Widened and signed so that wrap sees the true difference: 2 - 5 is -3, which
                // gives 7997 in a core of 8000.
                std::int64_t r = ir.opcode == 4   ? std::int64_t{x} + y
                                 : ir.opcode == 6 ? std::int64_t{x} - y
                                                  : std::int64_t{x} * y;
                return wrap(r);
            };
            switch (ir.modifier) {
            case 1: t.a = f(bir.a, air.a); break;
            case 2: t.b = f(bir.b, air.b); break;
            case 3: t.b = f(bir.b, air.a); break;
            case 4: t.a = f(bir.a, air.b); break;
            case 5:
                t.b = f(bir.b, air.a);
                t.a = f(bir.a, air.b);
                break;
            default:
                t.a = f(bir.a, air.a);
                t.b = f(bir.b, air.b);
                break;
            }
            break;
        }
        case 14:
        case 15: {  // MOD, DIV
            auto f = [&](std::uint32_t& out, std::uint32_t x, std::uint32_t y) {
                // Each half is handled on its own: for 7/0 and 8/2 the first field keeps its
                // value, the second becomes 4, and the process still dies.
                if (y == 0) {
                    dies = true;
                } else {
                    out = ir.opcode == 15 ? x / y : x % y;
                }
            };
            switch (ir.modifier) {
            case 1: f(t.a, bir.a, air.a); break;
            case 2: f(t.b, bir.b, air.b); break;
            case 3: f(t.b, bir.b, air.a); break;
            case 4: f(t.a, bir.a, air.b); break;
            case 5:
                f(t.b, bir.b, air.a);
                f(t.a, bir.a, air.b);
                break;
            default:
                f(t.a, bir.a, air.a);
                f(t.b, bir.b, air.b);
                break;
            }
            break;
        }
        case 11:  // JMP
            w.processes.push_back(a_addr);
            return;
        case 5:
        case 10:
        case 3: {  // JMZ, JMN, DJN
            bool use_a = ir.modifier == 1 || ir.modifier == 4 || ir.modifier == 0 || ir.modifier >= 5;
            bool use_b = ir.modifier == 2 || ir.modifier == 3 || ir.modifier == 0 || ir.modifier >= 5;
            if (ir.opcode == 3) {
                // The core and the copy are decremented separately, and the jump is decided by the
                // copy. They can differ after a post-increment of the target cell itself.
                if (use_a) {
                    t.a = wrap(std::int64_t{t.a} - 1);
                    bir.a = wrap(std::int64_t{bir.a} - 1);
                }
                if (use_b) {
                    t.b = wrap(std::int64_t{t.b} - 1);
                    bir.b = wrap(std::int64_t{bir.b} - 1);
                }
            }
            bool any = (use_a && bir.a != 0) || (use_b && bir.b != 0);
            // JMZ needs every tested field to be zero, the other two need just one nonzero: fields
            // 0 and 3 under modifier 0 make JMN jump and JMZ fall through.
            bool jump = ir.opcode == 5 ? !any : any;
            w.processes.push_back(jump ? a_addr : next);
            return;
        }
        case 7:
        case 8:
        case 9: {  // SEQ, SNE, SLT
            auto f = [&](std::uint32_t x, std::uint32_t y) { return ir.opcode == 9 ? x < y : x == y; };
            bool all;
            switch (ir.modifier) {
            case 1: all = f(air.a, bir.a); break;
            case 2: all = f(air.b, bir.b); break;
            case 3: all = f(air.a, bir.b); break;
            case 4: all = f(air.b, bir.a); break;
            case 5: all = f(air.a, bir.b) && f(air.b, bir.a); break;
            case 6:
                // Modifier 6 compares whole cells, but SLT has no order for opcodes and modes, so
                // it compares the two numbers only.
                all = ir.opcode == 9
                          ? f(air.a, bir.a) && f(air.b, bir.b)
                          : air.opcode == bir.opcode && air.modifier == bir.modifier && air.a_mode == bir.a_mode &&
                                air.b_mode == bir.b_mode && air.a == bir.a && air.b == bir.b;
                break;
            default: all = f(air.a, bir.a) && f(air.b, bir.b); break;
            }
            bool skip = ir.opcode == 8 ? !all : all;
            w.processes.push_back(skip ? wrap(pc + 2) : next);
            return;
        }
        case 12:  // NOP
            break;
        case 16: {  // LDP
            std::uint32_t index = (ir.modifier == 1 || ir.modifier == 3 ? air.a : air.b) % pspace_size;
            // Index 0 reads the player's own last result, so it stays separate even when the
            // vector is shared.
            std::uint32_t value = index == 0 ? w.result : (*w.pspace)[index];
            if (ir.modifier == 1 || ir.modifier == 4) {
                t.a = value;
            } else {
                t.b = value;
            }
            break;
        }
        case 17: {  // STP
            std::uint32_t value = ir.modifier == 1 || ir.modifier == 3 ? air.a : air.b;
            std::uint32_t index = (ir.modifier == 1 || ir.modifier == 4 ? bir.a : bir.b) % pspace_size;
            if (index == 0) {
                w.result = value;
            } else {
                (*w.pspace)[index] = value;
            }
            break;
        }
        // An unknown opcode ends the process, as DAT does.
        default: return;
        }
        if (!dies) {
            w.processes.push_back(next);
        }
    }
};

cell unpack(const instruction& i)
{
    return cell{
        word_opcode(i.word), word_modifier(i.word), word_a_mode(i.word), word_b_mode(i.word), i.a_value, i.b_value};
}

}  // namespace

pairing_result plain_pairing(const battle_parameters& p, const redcode_warrior& a, const redcode_warrior& b,
                             std::uint64_t pairing_index)
{
    const auto core_size = static_cast<std::uint32_t>(p.core_size);
    const auto pspace_size = static_cast<std::uint32_t>(effective_pspace_size(p));
    machine m{std::vector<cell>(core_size), core_size, static_cast<std::uint32_t>(p.max_processes), pspace_size};
    // Created outside the round loop, so what a warrior stores in one round can be loaded in later
    // ones.
    std::vector<std::uint32_t> spaces[2] = {std::vector<std::uint32_t>(pspace_size),
                                            std::vector<std::uint32_t>(pspace_size)};
    bool shared = a.has_pin && b.has_pin && a.pin == b.pin;
    // Before the first round the result is core_size - 1, a value that differs from 0, 1 and 2 in
    // cores larger than 3.
    player players[2] = {{{}, &spaces[0], core_size - 1}, {{}, shared ? &spaces[0] : &spaces[1], core_size - 1}};
    splitmix64 generator = pairing_generator(p.seed, pairing_index);
    pairing_result result;
    for (std::uint32_t round = 0; round < p.rounds; ++round) {
        std::uint32_t position = next_position(p, generator, round);
        std::fill(m.core.begin(), m.core.end(), cell{0, 0, 0, 0, 0, 0});
        const redcode_warrior* ws[2] = {&a, &b};
        std::uint32_t bases[2] = {0, position};
        for (int k = 0; k < 2; ++k) {
            for (std::size_t i = 0; i < ws[k]->code.size(); ++i) {
                // Code running past the end continues at address 0: base 7998 in a core of 8000
                // puts instruction 3 at address 1.
                m.core[(bases[k] + i) % core_size] = unpack(ws[k]->code[i]);
            }
            players[k].processes.clear();
            players[k].processes.push_back((bases[k] + ws[k]->start) % core_size);
        }
        // Player 0 moves first in even rounds, player 1 in odd ones.
        int order[2] = {static_cast<int>(round % 2), static_cast<int>(1 - round % 2)};
        int winner = -1;
        for (std::uint32_t c = 0; c < p.cycles && winner < 0; ++c) {
            for (int k : order) {
                m.step(players[k]);
                ++result.executed;
                // Checked after each single step, so the opponent wins without having to move
                // again in this cycle.
                if (players[k].processes.empty()) {
                    winner = 1 - k;
                    break;
                }
            }
        }
        if (winner < 0) {
            ++result.ties;
        } else if (winner == 0) {
            ++result.wins_a;
        } else {
            ++result.wins_b;
        }
        for (int k = 0; k < 2; ++k) {
            std::uint32_t alive = winner < 0 ? 2 : (winner == k ? 1 : 0);
            // 2 for a tie, 1 for a win, 0 for a loss, reduced so that it remains a valid field
            // value in a tiny core.
            players[k].result = alive % core_size;
        }
    }
    return result;
}

}  // namespace redtrace::bench
