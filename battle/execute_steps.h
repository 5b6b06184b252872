// The steps behind execute_instruction: operands by mode, actions by opcode and modifier.
#pragma once

#include "battle/execute.h"
#include "common/names.h"

namespace redtrace {

namespace exec_detail {

// Modifiers that act alike share one compiled step (the step reports the word's own code):
// the modifier is ignored by DAT, SPL, JMP and NOP; .I acts as .F in arithmetic, DIV, MOD and
// SLT; JMZ, JMN and DJN test the A field under .A and .BA, the B field under .B and .AB, both
// under .F, .X and .I; LDP and STP act under .F, .X and .I as under .B.
constexpr unsigned shared_modifier(unsigned opcode, unsigned modifier)
{
    switch (opcode) {
    case OP_DAT:
    case OP_SPL:
    case OP_JMP:
    case OP_NOP: return MOD_F;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD:
    case OP_SLT: return modifier == MOD_I ? MOD_F : modifier;
    case OP_JMZ:
    case OP_JMN:
    case OP_DJN:
        return modifier == MOD_BA                         ? MOD_A
               : modifier == MOD_AB                       ? MOD_B
               : (modifier == MOD_X || modifier == MOD_I) ? MOD_F
                                                          : modifier;
    case OP_LDP:
    case OP_STP: return (modifier == MOD_F || modifier == MOD_X || modifier == MOD_I) ? MOD_B : modifier;
    default: return modifier;
    }
}

// The instructions warriors spend most of their turns in (by the modifier they act under) get
// a step compiled for each pair of modes; the rest read their modes at run time. Compiling all
// of them per pair of modes makes execute.cpp too slow to build for what the rare ones gain.
constexpr bool steps_per_mode(unsigned opcode, unsigned modifier)
{
    switch (opcode) {
    case OP_DAT:
    case OP_SPL:
    case OP_JMP: return true;
    case OP_MOV: return modifier == MOD_I || modifier == MOD_AB;
    case OP_ADD: return modifier == MOD_AB || modifier == MOD_F;
    case OP_DJN: return modifier == MOD_B || modifier == MOD_F;
    case OP_SEQ:
    case OP_SNE: return modifier == MOD_I;
    default: return false;
    }
}

// Sums and differences of values already below n stay below n.
inline std::uint32_t add_mod(std::uint32_t a, std::uint32_t b, std::uint32_t n)
{
    std::uint32_t s = a + b;
    return s >= n ? s - n : s;
}
inline std::uint32_t sub_mod(std::uint32_t a, std::uint32_t b, std::uint32_t n)
{
    return a >= b ? a - b : a + n - b;
}
inline std::uint16_t dec_mod(std::uint16_t v, std::uint32_t n)
{
    return static_cast<std::uint16_t>(v == 0 ? n - 1 : v - 1u);
}
inline std::uint16_t inc_mod(std::uint16_t v, std::uint32_t n)
{
    return static_cast<std::uint16_t>(v + 1u == n ? 0 : v + 1u);
}

// What plain play notes of the cells a step may write: nothing.
struct no_touches {
    void note(const instruction*, std::uint32_t) {}
};

// One operand of the instruction at pc: returns the absolute address it points at and copies
// that cell into `reg` at the moment the rules take the copy (before a post-increment). An
// indirect operand's intermediate cell, the one its increment or decrement writes, is noted in
// `touches` before it changes.
template <unsigned MODE, class TOUCHES>
inline std::uint32_t operand(instruction* cells, std::uint32_t n, std::uint32_t pc, std::uint32_t value,
                             instruction& reg, TOUCHES& touches)
{
    if constexpr (MODE == 0) {  // $
        std::uint32_t addr = add_mod(pc, value, n);
        reg = cells[addr];
        return addr;
    } else if constexpr (MODE == 1) {  // #
        reg = cells[pc];
        return pc;
    } else {
        std::uint32_t c = add_mod(pc, value, n);
        touches.note(cells, c);
        instruction& mid = cells[c];
        constexpr bool uses_a = MODE >= 5;  // * { } go through the A field, @ < > through B
        std::uint16_t& field = uses_a ? mid.a_value : mid.b_value;
        if constexpr (MODE == 3 || MODE == 6) {  // < {
            field = dec_mod(field, n);
        }
        std::uint32_t addr = add_mod(c, field, n);
        reg = cells[addr];
        if constexpr (MODE == 4 || MODE == 7) {  // > }
            field = inc_mod(field, n);
        }
        return addr;
    }
}

// target = f(second input from BIR, source from AIR) for each pair of modifier M.
template <unsigned M, class F>
inline void combine(instruction& target, const instruction& air, const instruction& bir, F f)
{
    if constexpr (M == MOD_A) {
        target.a_value = static_cast<std::uint16_t>(f(bir.a_value, air.a_value));
    } else if constexpr (M == MOD_B) {
        target.b_value = static_cast<std::uint16_t>(f(bir.b_value, air.b_value));
    } else if constexpr (M == MOD_AB) {
        target.b_value = static_cast<std::uint16_t>(f(bir.b_value, air.a_value));
    } else if constexpr (M == MOD_BA) {
        target.a_value = static_cast<std::uint16_t>(f(bir.a_value, air.b_value));
    } else if constexpr (M == MOD_X) {
        target.b_value = static_cast<std::uint16_t>(f(bir.b_value, air.a_value));
        target.a_value = static_cast<std::uint16_t>(f(bir.a_value, air.b_value));
    } else {  // F, I
        target.a_value = static_cast<std::uint16_t>(f(bir.a_value, air.a_value));
        target.b_value = static_cast<std::uint16_t>(f(bir.b_value, air.b_value));
    }
}

// DIV and MOD: pairs with a zero divisor are skipped; returns false when one was.
template <unsigned M, bool IS_DIV>
inline bool divide(instruction& target, const instruction& air, const instruction& bir)
{
    bool ok = true;
    auto one = [&](std::uint16_t& out, std::uint32_t dividend, std::uint32_t divisor) {
        if (divisor == 0) {
            ok = false;
        } else {
            out = static_cast<std::uint16_t>(IS_DIV ? dividend / divisor : dividend % divisor);
        }
    };
    if constexpr (M == MOD_A) {
        one(target.a_value, bir.a_value, air.a_value);
    } else if constexpr (M == MOD_B) {
        one(target.b_value, bir.b_value, air.b_value);
    } else if constexpr (M == MOD_AB) {
        one(target.b_value, bir.b_value, air.a_value);
    } else if constexpr (M == MOD_BA) {
        one(target.a_value, bir.a_value, air.b_value);
    } else if constexpr (M == MOD_X) {
        one(target.b_value, bir.b_value, air.a_value);
        one(target.a_value, bir.a_value, air.b_value);
    } else {
        one(target.a_value, bir.a_value, air.a_value);
        one(target.b_value, bir.b_value, air.b_value);
    }
    return ok;
}

// SEQ, SNE and SLT: whether every pair of M satisfies `test` (SEQ.I and SNE.I compare whole
// instructions; SLT.I acts as SLT.F).
template <unsigned M, bool WHOLE_FOR_I, class T>
inline bool all_pairs(const instruction& air, const instruction& bir, T test)
{
    if constexpr (M == MOD_A) {
        return test(air.a_value, bir.a_value);
    } else if constexpr (M == MOD_B) {
        return test(air.b_value, bir.b_value);
    } else if constexpr (M == MOD_AB) {
        return test(air.a_value, bir.b_value);
    } else if constexpr (M == MOD_BA) {
        return test(air.b_value, bir.a_value);
    } else if constexpr (M == MOD_X) {
        return test(air.a_value, bir.b_value) && test(air.b_value, bir.a_value);
    } else if constexpr (M == MOD_I && WHOLE_FOR_I) {
        return air.word == bir.word && air.a_value == bir.a_value && air.b_value == bir.b_value;
    } else {
        return test(air.a_value, bir.a_value) && test(air.b_value, bir.b_value);
    }
}

// The fields JMZ, JMN and DJN test: .A and .BA the A field, .B and .AB the B field, else both.
template <unsigned M>
constexpr bool tests_a = M == MOD_A || M == MOD_BA || M == MOD_F || M == MOD_X || M == MOD_I;
template <unsigned M>
constexpr bool tests_b = M == MOD_B || M == MOD_AB || M == MOD_F || M == MOD_X || M == MOD_I;

// The P-space location LDP reads (its A operand's A value for .A and .AB, else its B value),
// the value STP stores (likewise) and the location it stores to (its B operand's A value for .A
// and .BA, else its B value): one rule for play and for the notes of an observed step.
template <unsigned M>
inline std::uint32_t ldp_index(const instruction& air, std::uint32_t pspace_size)
{
    return (M == MOD_A || M == MOD_AB ? air.a_value : air.b_value) % pspace_size;
}
template <unsigned M>
inline std::uint16_t stp_value(const instruction& air)
{
    return M == MOD_A || M == MOD_AB ? air.a_value : air.b_value;
}
template <unsigned M>
inline std::uint32_t stp_index(const instruction& bir, std::uint32_t pspace_size)
{
    return (M == MOD_A || M == MOD_BA ? bir.a_value : bir.b_value) % pspace_size;
}

// The action of the instruction at pc on the core (`cells`, `n` of them), P-space and `q`, the
// side's queue: a process_queue, or a copy the round loop keeps in registers that has the same
// push functions (found by argument-dependent lookup).
template <unsigned OP, unsigned M, class QUEUE>
inline void act(const battle_core& core, battle_side& side, QUEUE& q, instruction* cells, std::uint32_t n,
                std::uint32_t pc, std::uint32_t a_addr, std::uint32_t b_addr, const instruction& air,
                const instruction& bir)
{
    const std::uint32_t next = pc + 1 == n ? 0 : pc + 1;
    instruction& target = cells[b_addr];
    if constexpr (OP == OP_DAT) {
        (void)next;
    } else if constexpr (OP == OP_MOV) {
        if constexpr (M == MOD_I) {
            target = air;
        } else {
            combine<M>(target, air, bir, [](std::uint32_t, std::uint32_t s) { return s; });
        }
        process_queue_push(q, next);
    } else if constexpr (OP == OP_ADD) {
        combine<M>(target, air, bir, [n](std::uint32_t t, std::uint32_t s) { return add_mod(t, s, n); });
        process_queue_push(q, next);
    } else if constexpr (OP == OP_SUB) {
        combine<M>(target, air, bir, [n](std::uint32_t t, std::uint32_t s) { return sub_mod(t, s, n); });
        process_queue_push(q, next);
    } else if constexpr (OP == OP_MUL) {
        combine<M>(target, air, bir, [n](std::uint32_t t, std::uint32_t s) { return t * s % n; });
        process_queue_push(q, next);
    } else if constexpr (OP == OP_DIV || OP == OP_MOD) {
        if (divide<M, OP == OP_DIV>(target, air, bir)) {
            process_queue_push(q, next);
        }
    } else if constexpr (OP == OP_JMP) {
        process_queue_push(q, a_addr);
    } else if constexpr (OP == OP_JMZ || OP == OP_JMN) {
        bool zero = (!tests_a<M> || bir.a_value == 0) && (!tests_b<M> || bir.b_value == 0);
        bool any_set = (tests_a<M> && bir.a_value != 0) || (tests_b<M> && bir.b_value != 0);
        bool jump = OP == OP_JMZ ? zero : any_set;
        process_queue_push(q, jump ? a_addr : next);
    } else if constexpr (OP == OP_DJN) {
        bool any_set = false;
        if constexpr (tests_a<M>) {
            target.a_value = dec_mod(target.a_value, n);
            any_set = any_set || dec_mod(bir.a_value, n) != 0;
        }
        if constexpr (tests_b<M>) {
            target.b_value = dec_mod(target.b_value, n);
            any_set = any_set || dec_mod(bir.b_value, n) != 0;
        }
        process_queue_push(q, any_set ? a_addr : next);
    } else if constexpr (OP == OP_SEQ || OP == OP_SNE) {
        bool equal = all_pairs<M, true>(air, bir, [](std::uint32_t x, std::uint32_t y) { return x == y; });
        bool skip = OP == OP_SEQ ? equal : !equal;
        process_queue_push(q, skip ? add_mod(next, 1 % n, n) : next);
    } else if constexpr (OP == OP_SLT) {
        bool less = all_pairs<M, false>(air, bir, [](std::uint32_t x, std::uint32_t y) { return x < y; });
        process_queue_push(q, less ? add_mod(next, 1 % n, n) : next);
    } else if constexpr (OP == OP_SPL) {
        process_queue_push(q, next);
        if (q.count < core.max_processes) {
            process_queue_push_growing(q, a_addr);
        }
    } else if constexpr (OP == OP_NOP) {
        process_queue_push(q, next);
    } else if constexpr (OP == OP_LDP) {
        std::uint32_t index = ldp_index<M>(air, core.pspace_size);
        std::uint16_t value = index == 0 ? side.result : side.pspace[index];
        if constexpr (M == MOD_A || M == MOD_BA) {
            target.a_value = value;
        } else {
            target.b_value = value;
        }
        process_queue_push(q, next);
    } else if constexpr (OP == OP_STP) {
        std::uint16_t value = stp_value<M>(air);
        std::uint32_t index = stp_index<M>(bir, core.pspace_size);
        if (index == 0) {
            side.result = value;
        } else {
            side.pspace[index] = value;
        }
        process_queue_push(q, next);
    }
}

// The whole step for one opcode, modifier and pair of modes; returns the exec_code of the word
// executed, which may name a modifier that acts as M.
template <unsigned OP, unsigned M, unsigned AM, unsigned BM>
std::uint8_t step(battle_core& core, battle_side& side, std::uint32_t pc)
{
    instruction* cells = core.cells.data();
    const std::uint32_t n = core.size;
    const instruction ir = cells[pc];
    instruction air;
    instruction bir;
    no_touches none;
    std::uint32_t a_addr = operand<AM>(cells, n, pc, ir.a_value, air, none);
    std::uint32_t b_addr = operand<BM>(cells, n, pc, ir.b_value, bir, none);
    act<OP, M>(core, side, side.queue, cells, n, pc, a_addr, b_addr, air, bir);
    return static_cast<std::uint8_t>(ir.word >> WORD_MODIFIER_SHIFT);
}

// One operand whose mode is read at run time: operand<MODE> chosen by a switch.
template <class TOUCHES>
inline std::uint32_t operand_by_mode(unsigned mode, instruction* cells, std::uint32_t n, std::uint32_t pc,
                                     std::uint32_t value, instruction& reg, TOUCHES& touches)
{
    switch (mode) {
    case 0: return operand<0>(cells, n, pc, value, reg, touches);
    case 1: return operand<1>(cells, n, pc, value, reg, touches);
    case 2: return operand<2>(cells, n, pc, value, reg, touches);
    case 3: return operand<3>(cells, n, pc, value, reg, touches);
    case 4: return operand<4>(cells, n, pc, value, reg, touches);
    case 5: return operand<5>(cells, n, pc, value, reg, touches);
    case 6: return operand<6>(cells, n, pc, value, reg, touches);
    default: return operand<7>(cells, n, pc, value, reg, touches);
    }
}

// The step for one opcode and modifier under any modes, read from the word: one compiled
// function instead of 64, for the instructions warriors seldom spend their turns in.
template <unsigned OP, unsigned M>
std::uint8_t step_any_modes(battle_core& core, battle_side& side, std::uint32_t pc)
{
    instruction* cells = core.cells.data();
    const std::uint32_t n = core.size;
    const instruction ir = cells[pc];
    instruction air;
    instruction bir;
    no_touches none;
    std::uint32_t a_addr = operand_by_mode(word_a_mode(ir.word), cells, n, pc, ir.a_value, air, none);
    std::uint32_t b_addr = operand_by_mode(word_b_mode(ir.word), cells, n, pc, ir.b_value, bir, none);
    act<OP, M>(core, side, side.queue, cells, n, pc, a_addr, b_addr, air, bir);
    return static_cast<std::uint8_t>(ir.word >> WORD_MODIFIER_SHIFT);
}

// step_any_modes noting the cells it may write: the operands' intermediate cells, then the B
// target, the only cell an opcode writes; and the P-space location LDP reads or STP writes.
template <unsigned OP, unsigned M>
std::uint8_t step_touching(battle_core& core, battle_side& side, std::uint32_t pc, step_touches& touches)
{
    instruction* cells = core.cells.data();
    const std::uint32_t n = core.size;
    const instruction ir = cells[pc];
    instruction air;
    instruction bir;
    std::uint32_t a_addr = operand_by_mode(word_a_mode(ir.word), cells, n, pc, ir.a_value, air, touches);
    std::uint32_t b_addr = operand_by_mode(word_b_mode(ir.word), cells, n, pc, ir.b_value, bir, touches);
    touches.note(cells, b_addr);
    if constexpr (OP == OP_LDP) {
        const std::uint32_t index = ldp_index<M>(air, core.pspace_size);
        touches.note_pspace(step_touches::pspace_loaded, index, index == 0 ? side.result : side.pspace[index]);
    } else if constexpr (OP == OP_STP) {
        touches.note_pspace(step_touches::pspace_stored, stp_index<M>(bir, core.pspace_size), stp_value<M>(air));
    }
    act<OP, M>(core, side, side.queue, cells, n, pc, a_addr, b_addr, air, bir);
    return static_cast<std::uint8_t>(ir.word >> WORD_MODIFIER_SHIFT);
}

}  // namespace exec_detail

}  // namespace redtrace
