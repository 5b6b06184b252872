// The threaded round loop: GCC's labels as values, confined to this header; round_threaded_*.cpp
// each compile one instantiation, so that no file of battle/ takes long to build.
#pragma once

#include "battle/round_threaded.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "battle/execute_steps.h"
#include "common/names.h"

// Taking a label's address and jumping to it are GNU extensions, which GCC and clang both have.
#if defined(__GNUC__)
#define REDTRACE_THREADED_LOOP 1
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#else
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#endif

namespace redtrace {

#if defined(REDTRACE_THREADED_LOOP)

namespace threaded_detail {

// The fields of a cell read as one 64-bit value.
static_assert(sizeof(instruction) == 8 && offsetof(instruction, word) == 0 && offsetof(instruction, a_value) == 2 &&
              offsetof(instruction, b_value) == 4);
constexpr unsigned field_shift(unsigned offset)
{
    return std::endian::native == std::endian::little ? 8 * offset : 48 - 8 * offset;
}
inline std::uint16_t ir_word(std::uint64_t ir)
{
    return static_cast<std::uint16_t>(ir >> field_shift(0));
}
inline std::uint16_t ir_a_value(std::uint64_t ir)
{
    return static_cast<std::uint16_t>(ir >> field_shift(2));
}
inline std::uint16_t ir_b_value(std::uint64_t ir)
{
    return static_cast<std::uint16_t>(ir >> field_shift(4));
}

// A side's queue copied into locals for the loop.
struct local_queue {
    std::uint16_t* slots;
    std::uint32_t head;
    std::uint32_t count;
    std::uint32_t mask;
};

inline local_queue load_queue(const process_queue& q)
{
    return {const_cast<std::uint16_t*>(q.slots.data()), q.head, q.count, q.mask};
}

inline void store_queue(const local_queue& from, process_queue& q)
{
    q.head = from.head;
    q.count = from.count;
}

// What a step pushes, kept aside so that the step's code serves both sides: the end of the
// turn pushes it onto the mover's queue. `count` is the mover's count as pushing makes it.
struct pending_pushes {
    std::uint32_t pc[2];
    std::uint32_t pushed;
    std::uint32_t count;
};

// Found by the steps' act through argument-dependent lookup. Only SPL pushes twice, and its
// second push is the one that may need the queue to grow.
inline void process_queue_push(pending_pushes& q, std::uint32_t pc)
{
    q.pc[q.pushed] = pc;
    ++q.pushed;
    ++q.count;
}

inline void process_queue_push_growing(pending_pushes& q, std::uint32_t pc)
{
    process_queue_push(q, pc);
}

// Pushes what the step left: the first push always has a free slot (the turn popped one).
inline void push_pending(const pending_pushes& pending, local_queue& q, process_queue& home)
{
    if (pending.pushed == 0) {
        return;
    }
    q.slots[(q.head + q.count) & q.mask] = static_cast<std::uint16_t>(pending.pc[0]);
    ++q.count;
    if (pending.pushed == 2) {
        if (q.count > q.mask) {
            store_queue(q, home);
            process_queue_grow(home);
            q = load_queue(home);
        }
        q.slots[(q.head + q.count) & q.mask] = static_cast<std::uint16_t>(pending.pc[1]);
        ++q.count;
    }
}

// The opcodes and modifiers whose steps the loop holds, one label per pair of modes: those that
// execute.cpp compiles per pair of modes, in the order of their labels.
#define REDTRACE_HOT_STEPS(X) \
    X(OP_DAT, MOD_F)          \
    X(OP_SPL, MOD_F)          \
    X(OP_JMP, MOD_F)          \
    X(OP_MOV, MOD_I)          \
    X(OP_MOV, MOD_AB)         \
    X(OP_ADD, MOD_AB)         \
    X(OP_ADD, MOD_F)          \
    X(OP_DJN, MOD_B)          \
    X(OP_DJN, MOD_F)          \
    X(OP_SEQ, MOD_I)          \
    X(OP_SNE, MOD_I)

// The 64 pairs of modes of one step, in the order of the word's low 6 bits (A mode, then B).
#define REDTRACE_MODES_ROW(X, OP, M, B) \
    X(OP, M, 0, B)                      \
    X(OP, M, 1, B) X(OP, M, 2, B) X(OP, M, 3, B) X(OP, M, 4, B) X(OP, M, 5, B) X(OP, M, 6, B) X(OP, M, 7, B)
#define REDTRACE_MODES(X, OP, M)    \
    REDTRACE_MODES_ROW(X, OP, M, 0) \
    REDTRACE_MODES_ROW(X, OP, M, 1) \
    REDTRACE_MODES_ROW(X, OP, M, 2) \
    REDTRACE_MODES_ROW(X, OP, M, 3) \
    REDTRACE_MODES_ROW(X, OP, M, 4) \
    REDTRACE_MODES_ROW(X, OP, M, 5) \
    REDTRACE_MODES_ROW(X, OP, M, 6) \
    REDTRACE_MODES_ROW(X, OP, M, 7)

struct hot_step {
    unsigned opcode;
    unsigned modifier;
};

#define REDTRACE_HOT_STEP(OP, M) hot_step{OP, M},
constexpr hot_step hot_steps[] = {REDTRACE_HOT_STEPS(REDTRACE_HOT_STEP)};
#undef REDTRACE_HOT_STEP
constexpr std::uint32_t HOT_STEP_COUNT = std::size(hot_steps);
constexpr std::uint32_t MODE_PAIRS = 64;
constexpr std::uint16_t OTHER_STEP = HOT_STEP_COUNT * MODE_PAIRS;  // through execute_table

inline constexpr bool hot_steps_are_shared()
{
    for (const hot_step& h : hot_steps) {
        if (exec_detail::shared_modifier(h.opcode, h.modifier) != h.modifier ||
            !exec_detail::steps_per_mode(h.opcode, h.modifier)) {
            return false;
        }
    }
    return true;
}
static_assert(hot_steps_are_shared(), "each label's step must be the one its modifiers share");

// The label of every instruction word (its low 14 bits): a hot step's, by its pair of modes, or
// the one that calls execute_table.
inline constexpr std::array<std::uint16_t, EXECUTE_TABLE_SIZE> make_label_index()
{
    std::array<std::uint16_t, EXECUTE_TABLE_SIZE> index{};
    for (std::uint32_t word = 0; word < EXECUTE_TABLE_SIZE; ++word) {
        const unsigned opcode = word >> WORD_OPCODE_SHIFT & 31u;
        const unsigned modifier = word >> WORD_MODIFIER_SHIFT & 7u;
        index[word] = OTHER_STEP;
        if (opcode >= OPCODE_COUNT || modifier >= MODIFIER_COUNT) {
            continue;
        }
        const unsigned acts_as = exec_detail::shared_modifier(opcode, modifier);
        for (std::uint32_t h = 0; h < HOT_STEP_COUNT; ++h) {
            if (hot_steps[h].opcode == opcode && hot_steps[h].modifier == acts_as) {
                index[word] = static_cast<std::uint16_t>(h * MODE_PAIRS + word % MODE_PAIRS);
            }
        }
    }
    return index;
}

inline constexpr std::array<std::uint16_t, EXECUTE_TABLE_SIZE> label_index = make_label_index();

}  // namespace threaded_detail

// Flattened: every step's operands and action inlined into its label, whatever the size. Not
// under the sanitizers, which take many minutes to instrument the flattened function: what is
// checked there is the same code, inlined or not.
#if defined(__SANITIZE_ADDRESS__)
#define REDTRACE_THREADED_FLATTEN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REDTRACE_THREADED_FLATTEN
#else
#define REDTRACE_THREADED_FLATTEN [[gnu::flatten]]
#endif
#else
#define REDTRACE_THREADED_FLATTEN [[gnu::flatten]]
#endif
template <bool TRACED, counting COUNT>
REDTRACE_THREADED_FLATTEN int play_turns_threaded(battle_core& core, battle_side& first, battle_side& second,
                                                  std::uint8_t* first_codes, std::uint8_t* second_codes,
                                                  own_counter first_own, own_counter second_own, std::uint32_t cycles,
                                                  std::uint32_t (&counts)[2])
{
    using namespace threaded_detail;
#define REDTRACE_LABEL_ADDRESS(OP, M, A, B) &&step_##OP##_##M##_##A##_##B,
#define REDTRACE_LABEL_ADDRESSES(OP, M) REDTRACE_MODES(REDTRACE_LABEL_ADDRESS, OP, M)
    static const void* const labels[] = {REDTRACE_HOT_STEPS(REDTRACE_LABEL_ADDRESSES) && step_other};
#undef REDTRACE_LABEL_ADDRESSES
#undef REDTRACE_LABEL_ADDRESS
    static_assert(std::size(labels) == OTHER_STEP + 1);
    // Every word's label, so that a turn finds its step in one load rather than two: each turn
    // waits on the loads of its queue slot, its cell and its label, one after the other.
    static const std::array<const void*, EXECUTE_TABLE_SIZE> word_labels = [] {
        std::array<const void*, EXECUTE_TABLE_SIZE> table{};
        for (std::uint32_t word = 0; word < EXECUTE_TABLE_SIZE; ++word) {
            table[word] = labels[label_index[word]];
        }
        return table;
    }();

    if (cycles == 0) {
        counts[0] = 0;
        counts[1] = 0;
        return ROUND_TIE;
    }
    instruction* const cells = core.cells.data();
    const std::uint32_t n = core.size;
    local_queue queue0 = load_queue(first.queue);
    local_queue queue1 = load_queue(second.queue);
    std::uint32_t cycle = 0;
    unsigned mover = 0;
    std::uint32_t pc = 0;
    // The fetched instruction as one 64-bit value (the cell's 8 bytes): one register across the
    // step instead of three.
    std::uint64_t ir = 0;
    pending_pushes pending{};
    int result = ROUND_TIE;
    // Each side's next program counter, read as soon as its turn has ended: the other side's
    // turn cannot change it, and a turn then waits on two loads (cell, label) rather than three.
    std::uint32_t next0 = queue0.slots[queue0.head];
    std::uint32_t next1 = queue1.slots[queue1.head];

    // One turn of the side whose queue is Q: take its next process and jump to the step's code.
    // The word indexes the table unmasked: every word in the core is below EXECUTE_TABLE_SIZE,
    // since a round places checked warriors only and only MOV.I writes a word, copying one.
#define REDTRACE_DISPATCH(Q, NEXT, OWN, MOVER)                 \
    do {                                                       \
        pc = NEXT;                                             \
        Q.head = (Q.head + 1) & Q.mask;                        \
        --Q.count;                                             \
        if constexpr (COUNT != counting::none) {               \
            round_detail::count_own<COUNT>(OWN, cells, pc, n); \
        }                                                      \
        mover = MOVER;                                         \
        pending.pushed = 0;                                    \
        pending.count = Q.count;                               \
        std::memcpy(&ir, &cells[pc], sizeof ir);               \
        goto* word_labels[ir_word(ir)];                        \
    } while (false)

first_turn:
    REDTRACE_DISPATCH(queue0, next0, first_own, 0);
second_turn:
    REDTRACE_DISPATCH(queue1, next1, second_own, 1);
#undef REDTRACE_DISPATCH

#define REDTRACE_STEP_CODE(OP, M, A, B)                                                                              \
    step_##OP##_##M##_##A##_##B:                                                                                     \
    {                                                                                                                \
        instruction air;                                                                                             \
        instruction bir;                                                                                             \
        exec_detail::no_touches none;                                                                                \
        const std::uint32_t a_addr = exec_detail::operand<A>(cells, n, pc, ir_a_value(ir), air, none);               \
        const std::uint32_t b_addr = exec_detail::operand<B>(cells, n, pc, ir_b_value(ir), bir, none);               \
        exec_detail::act<OP, M>(core, mover == 0 ? first : second, pending, cells, n, pc, a_addr, b_addr, air, bir); \
        goto turn_end;                                                                                               \
    }
#define REDTRACE_STEPS_CODE(OP, M) REDTRACE_MODES(REDTRACE_STEP_CODE, OP, M)
    REDTRACE_HOT_STEPS(REDTRACE_STEPS_CODE)
#undef REDTRACE_STEPS_CODE
#undef REDTRACE_STEP_CODE

step_other:
    // The step plays on the side's own queue.
    if (mover == 0) {
        store_queue(queue0, first.queue);
        execute_table[ir_word(ir) & (EXECUTE_TABLE_SIZE - 1)](core, first, pc);
        queue0 = load_queue(first.queue);
    } else {
        store_queue(queue1, second.queue);
        execute_table[ir_word(ir) & (EXECUTE_TABLE_SIZE - 1)](core, second, pc);
        queue1 = load_queue(second.queue);
    }

turn_end:
    // Every step reports the code of the word it executed.
    if (mover == 0) {
        push_pending(pending, queue0, first.queue);
        if constexpr (TRACED) {
            first_codes[cycle] = static_cast<std::uint8_t>(ir_word(ir) >> WORD_MODIFIER_SHIFT);
        }
        if (queue0.count == 0) {
            counts[0] = cycle + 1;
            counts[1] = cycle;
            result = 1;
            goto done;
        }
        next0 = queue0.slots[queue0.head];
        goto second_turn;
    }
    push_pending(pending, queue1, second.queue);
    if constexpr (TRACED) {
        second_codes[cycle] = static_cast<std::uint8_t>(ir_word(ir) >> WORD_MODIFIER_SHIFT);
    }
    if (queue1.count == 0) {
        counts[0] = cycle + 1;
        counts[1] = cycle + 1;
        result = 0;
        goto done;
    }
    next1 = queue1.slots[queue1.head];
    ++cycle;
    if (cycle < cycles) {
        goto first_turn;
    }
    counts[0] = cycles;
    counts[1] = cycles;

done:
    store_queue(queue0, first.queue);
    store_queue(queue1, second.queue);
    return result;
}

#else

template <bool TRACED, counting COUNT>
int play_turns_threaded(battle_core& core, battle_side& first, battle_side& second, std::uint8_t* first_codes,
                        std::uint8_t* second_codes, own_counter first_own, own_counter second_own, std::uint32_t cycles,
                        std::uint32_t (&counts)[2])
{
    no_turn_observer plain;
    return play_turns<TRACED, COUNT>(core, first, second, first_codes, second_codes, first_own, second_own, cycles,
                                     counts, plain);
}

#endif

}  // namespace redtrace

#if defined(REDTRACE_THREADED_LOOP)
#pragma GCC diagnostic pop
#endif
#undef REDTRACE_HOT_STEPS
#undef REDTRACE_THREADED_FLATTEN
#undef REDTRACE_MODES_ROW
#undef REDTRACE_MODES
