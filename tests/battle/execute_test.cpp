// Single instructions: core, process queue and P-space after one step, case by case.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "battle/execute.h"
#include "tests/battle/instruction_text.h"

namespace redtrace {
namespace {

// Executes one instruction at a time on a tiny core of 20 cells and compares everything it may
// touch: the core, the process queue, the shared P-space and the side's own location 0. Two tables
// hold most cases as instruction text, and a loop over each builds a new machine, loads the cells,
// runs the step and compares the result with the listed changes. Separate tests cover address
// wrap-around, the process limit and queue growth, which need several steps or another setup. The
// small core keeps wrapped values easy to work out, for example 15 + 7 = 22, stored as 2.
constexpr std::uint32_t N = 20;
constexpr std::uint32_t PC = 10;  // every case executes at cell 10; addresses below are offsets from it

// The side points into the pspace vector of the same object. Moving a machine keeps that buffer,
// but a copy would still point at the original's storage, so copy one only if you set the pointer
// again.
struct machine {
    battle_core core;
    battle_side side;
    std::vector<std::uint16_t> pspace;
};

// Gives a core of DAT.F $0, $0, an empty queue and four P-space locations. The values 5, 6 and 7
// differ from each other, so a test can tell which location was read.
machine make_machine(std::uint32_t max_processes = 8)
{
    machine m;
    m.core.size = N;
    m.core.max_processes = max_processes;
    m.core.pspace_size = 4;
    m.core.cells.assign(N, instruction{0, 0, 0});
    m.pspace = {0, 5, 6, 7};
    m.side.pspace = m.pspace.data();
    // Location 0 is kept here and not in the vector, whose first element stays 0. N - 1 is 19,
    // which is -1 in this core.
    m.side.result = N - 1;
    process_queue_clear(m.side.queue);
    return m;
}

// Turns an offset from PC into a core address. The remainder of a negative number is negative in
// C++, so ten core sizes are added first: offset -11 gives 10 - 11 + 200 = 199 and thus cell 19.
// Offsets below -210 would break this.
std::uint32_t at(int offset)
{
    return static_cast<std::uint32_t>((static_cast<int>(PC) + offset + 10 * static_cast<int>(N)) % static_cast<int>(N));
}

// Empties the queue while reading it, oldest entry first, so a test can call it once per check and
// nothing is left to inspect afterwards.
std::vector<std::uint32_t> drain(process_queue& q)
{
    std::vector<std::uint32_t> pcs;
    while (q.count > 0) {
        pcs.push_back(process_queue_pop(q));
    }
    return pcs;
}

// Comparing text instead of structures makes a failed check print both instructions, with the word
// first and then the A and B values.
std::string show(const instruction& i)
{
    return std::to_string(i.word) + ":" + std::to_string(i.a_value) + "," + std::to_string(i.b_value);
}

using cells = std::vector<std::pair<int, const char*>>;

struct step_case {
    const char* name;
    cells before;             // offset -> instruction; the rest of the core is DAT.F $0, $0
    cells changed;            // every cell that differs afterwards, with its new contents
    std::vector<int> queued;  // offsets of the program counters queued, in order
};

// Runs one case: executes the instruction at offset 0 and compares the whole core and queue.
void run_case(const step_case& c)
{
    SCOPED_TRACE(c.name);
    machine m = make_machine();
    for (auto [offset, text] : c.before) {
        m.core.cells[at(offset)] = test::parse_instruction(text, N);
    }
    // Taken after loading and before the step, so a write to a cell that the case does not list
    // fails as surely as a missing one.
    std::vector<instruction> expected = m.core.cells;
    for (auto [offset, text] : c.changed) {
        expected[at(offset)] = test::parse_instruction(text, N);
    }
    // Dropping the low six bits removes the addressing modes and leaves the code that the call
    // must return. It is read before the step because an instruction may overwrite its own cell.
    const unsigned want_code = m.core.cells[PC].word >> 6;
    EXPECT_EQ(execute_instruction(m.core, m.side, PC), want_code);
    for (std::uint32_t k = 0; k < N; ++k) {
        EXPECT_EQ(show(m.core.cells[k]), show(expected[k]))
            << "cell offset " << static_cast<int>(k) - static_cast<int>(PC);
    }
    std::vector<std::uint32_t> want;
    for (int offset : c.queued) {
        want.push_back(at(offset));
    }
    // A process that dies queues nothing, so an empty list in the table demands an empty queue
    // here.
    EXPECT_EQ(drain(m.side.queue), want);
}

// In the first case the A field goes from 0 to -1 and points at the DAT with 5; the immediate B
// operand then reads the changed field, so -1 + 5 = 4 is stored. In the last DJN case the counter
// is copied as 0, the postincrement makes the cell 1 and the decrement makes it 0 again. The jump
// is still taken, because the copy went from 0 to -1. Negative numbers in the text stand for
// values below 20, such as 19 for -1.
const step_case CASES[] = {
    // B sees what A did: {0 turns the A field to -1, so A is the DAT before; # then reads the
    // changed instruction itself.
    {"add.a predecrement then immediate", {{0, "ADD.A {0, #0"}, {-1, "DAT.F $5, $0"}}, {{0, "ADD.A {4, #0"}}, {1}},
    // Modifiers of MOV: source SPL.B $3, $7, target NOP.F $1, $2.
    {"mov.a", {{0, "MOV.A $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $3, $2"}}, {1}},
    {"mov.b", {{0, "MOV.B $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $1, $7"}}, {1}},
    {"mov.ab", {{0, "MOV.AB $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $1, $3"}}, {1}},
    {"mov.ba", {{0, "MOV.BA $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $7, $2"}}, {1}},
    {"mov.f", {{0, "MOV.F $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $3, $7"}}, {1}},
    {"mov.x", {{0, "MOV.X $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $7, $3"}}, {1}},
    {"mov.i", {{0, "MOV.I $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "SPL.B $3, $7"}}, {1}},
    {"mov.i immediate copies itself", {{0, "MOV.I #5, $2"}}, {{2, "MOV.I #5, $2"}}, {1}},
    // Arithmetic, with wrap-around mod 20.
    {"add.f", {{0, "ADD.F $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $4, $9"}}, {1}},
    {"add.b wraps", {{0, "ADD.B $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $15"}}, {{2, "NOP.F $1, $2"}}, {1}},
    {"sub.ab wraps below 0",
     {{0, "SUB.AB $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}},
     {{2, "NOP.F $1, $-1"}},
     {1}},
    {"sub.ba", {{0, "SUB.BA $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $9, $2"}}, {{2, "NOP.F $2, $2"}}, {1}},
    {"mul.x", {{0, "MUL.X $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $1, $2"}}, {{2, "NOP.F $7, $6"}}, {1}},
    {"mul.i as mul.f wraps",
     {{0, "MUL.I $1, $2"}, {1, "SPL.B $3, $7"}, {2, "NOP.F $9, $5"}},
     {{2, "NOP.F $7, $15"}},
     {1}},
    // Division by zero: the other pair is still carried out, then the process dies.
    {"div.f one zero divisor",
     {{0, "DIV.F $1, $2"}, {1, "DAT.F $0, $3"}, {2, "NOP.F $10, $9"}},
     {{2, "NOP.F $10, $3"}},
     {}},
    {"div.x one zero divisor",
     {{0, "DIV.X $1, $2"}, {1, "DAT.F $0, $3"}, {2, "NOP.F $10, $9"}},
     {{2, "NOP.F $3, $9"}},
     {}},
    {"div.i one zero divisor",
     {{0, "DIV.I $1, $2"}, {1, "DAT.F $0, $3"}, {2, "NOP.F $10, $9"}},
     {{2, "NOP.F $10, $3"}},
     {}},
    {"mod.i one zero divisor",
     {{0, "MOD.I $1, $2"}, {1, "DAT.F $4, $0"}, {2, "NOP.F $10, $9"}},
     {{2, "NOP.F $2, $9"}},
     {}},
    {"mod.ab", {{0, "MOD.AB $1, $2"}, {1, "DAT.F $4, $0"}, {2, "NOP.F $10, $9"}}, {{2, "NOP.F $10, $1"}}, {1}},
    {"div.b by zero", {{0, "DIV.B $1, $2"}, {1, "DAT.F $4, $0"}, {2, "NOP.F $10, $9"}}, {}, {}},
    {"div.a", {{0, "DIV.A $1, $2"}, {1, "DAT.F $4, $0"}, {2, "NOP.F $10, $9"}}, {{2, "NOP.F $2, $9"}}, {1}},
    {"div.self immediate by zero", {{0, "DIV.A #0, $1"}}, {}, {}},
    // Addressing modes and the order of their side effects.
    {"postincrement after the copy, seen by B",
     {{0, "MOV.I >1, @1"}, {1, "DAT.F $0, $3"}, {4, "SPL.B $1, $1"}},
     {{1, "DAT.F $0, $4"}, {5, "SPL.B $1, $1"}},
     {1}},
    {"A copy taken before its own postincrement",
     {{0, "MOV.I >1, $3"}, {1, "DAT.F $7, $0"}},
     {{1, "DAT.F $7, $1"}, {3, "DAT.F $7, $0"}},
     {1}},
    {"predecrement of both fields",
     {{0, "MOV.I {1, <1"}, {1, "DAT.F $3, $5"}, {3, "NOP.F $5, $5"}},
     {{1, "DAT.F $2, $4"}, {5, "NOP.F $5, $5"}},
     {1}},
    {"A-field postincrement then A-field indirect",
     {{0, "MOV.I }1, *1"}, {1, "DAT.F $2, $0"}, {3, "JMP.B $1, $1"}},
     {{1, "DAT.F $3, $0"}, {4, "JMP.B $1, $1"}},
     {1}},
    {"indirect through B wraps", {{0, "MOV.I $0, @1"}, {1, "DAT.F $0, $-6"}}, {{-5, "MOV.I $0, @1"}}, {1}},
    // Jumps.
    {"jmp", {{0, "JMP.B $5, $0"}}, {}, {5}},
    {"jmp wraps", {{0, "JMP.B $-11, $0"}}, {}, {-11}},
    {"jmp evaluates B", {{0, "JMP.B $5, >1"}}, {{1, "DAT.F $0, $1"}}, {5}},
    {"jmz.a", {{0, "JMZ.A $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {5}},
    {"jmz.b", {{0, "JMZ.B $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {1}},
    {"jmz.ba", {{0, "JMZ.BA $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {5}},
    {"jmz.ab", {{0, "JMZ.AB $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {1}},
    {"jmz.f needs both zero", {{0, "JMZ.F $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {1}},
    {"jmz.i both zero", {{0, "JMZ.I $5, $1"}}, {}, {5}},
    {"jmn.f any set", {{0, "JMN.F $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {5}},
    {"jmn.x any set", {{0, "JMN.X $5, $1"}, {1, "DAT.F $3, $0"}}, {}, {5}},
    {"jmn.a", {{0, "JMN.A $5, $1"}, {1, "DAT.F $0, $3"}}, {}, {1}},
    {"jmn.f none set", {{0, "JMN.F $5, $1"}}, {}, {1}},
    {"djn.f both reach zero", {{0, "DJN.F $5, $1"}, {1, "DAT.F $1, $1"}}, {{1, "DAT.F $0, $0"}}, {1}},
    {"djn.f one left", {{0, "DJN.F $5, $1"}, {1, "DAT.F $1, $2"}}, {{1, "DAT.F $0, $1"}}, {5}},
    {"djn.b immediate counter", {{0, "DJN.B $5, #2"}}, {{0, "DJN.B $5, #1"}}, {5}},
    {"djn.a from zero wraps", {{0, "DJN.A $5, $1"}}, {{1, "DAT.F $-1, $0"}}, {5}},
    {"djn.ab", {{0, "DJN.AB $5, $1"}, {1, "DAT.F $1, $1"}}, {{1, "DAT.F $1, $0"}}, {1}},
    // Core[B] is decremented as it stands, BIR as copied: the postincrement lands in between.
    {"djn.b core after postincrement, test on the copy",
     {{0, "DJN.B $5, >1"}, {1, "DAT.F $0, $0"}},
     {{1, "DAT.F $0, $0"}},
     {5}},
    // Comparisons.
    {"seq.i equal", {{0, "SEQ.I $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.F $1, $2"}}, {}, {2}},
    {"seq.i mode differs", {{0, "SEQ.I $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.F #1, $2"}}, {}, {1}},
    {"seq.f ignores modes", {{0, "SEQ.F $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.F #1, $2"}}, {}, {2}},
    {"seq.i opcode differs", {{0, "SEQ.I $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.A $1, $2"}}, {}, {1}},
    {"seq.x", {{0, "SEQ.X $1, $2"}, {1, "DAT.F $3, $7"}, {2, "DAT.F $7, $3"}}, {}, {2}},
    {"seq.ab", {{0, "SEQ.AB $1, $2"}, {1, "DAT.F $3, $7"}, {2, "DAT.F $7, $7"}}, {}, {1}},
    {"sne.i mode differs", {{0, "SNE.I $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.F #1, $2"}}, {}, {2}},
    {"sne.i equal", {{0, "SNE.I $1, $2"}, {1, "NOP.F $1, $2"}, {2, "NOP.F $1, $2"}}, {}, {1}},
    {"sne.ba", {{0, "SNE.BA $1, $2"}, {1, "DAT.F $3, $7"}, {2, "DAT.F $7, $3"}}, {}, {1}},
    {"slt.ab", {{0, "SLT.AB $1, $2"}, {1, "DAT.F $3, $0"}, {2, "DAT.F $0, $4"}}, {}, {2}},
    {"slt.i as slt.f", {{0, "SLT.I $1, $2"}, {1, "DAT.F $3, $7"}, {2, "DAT.F $4, $7"}}, {}, {1}},
    {"slt.b unsigned", {{0, "SLT.B $1, $2"}, {1, "DAT.F $0, $3"}, {2, "DAT.F $0, $-1"}}, {}, {2}},
    {"seq.i of a cell with itself", {{0, "SEQ.I $0, $0"}}, {}, {2}},
    // The rest.
    {"spl", {{0, "SPL.B $5, $0"}}, {}, {1, 5}},
    {"dat", {{0, "DAT.F $5, $0"}}, {}, {}},
    {"dat evaluates operands", {{0, "DAT.F >1, {1"}}, {{1, "DAT.F $-1, $1"}}, {}},
    {"nop", {{0, "NOP.F $5, $0"}}, {}, {1}},
};

// A failing case is reported under its name and does not stop the others, as run_case builds a
// machine of its own.
TEST(ExecuteInstruction, EachCaseLeavesCoreAndQueueAsTheRulesSay)
{
    for (const step_case& c : CASES) {
        run_case(c);
    }
}

// Covers both ways of moving on. From cell 19 the next cell is 0; from cell 18 a SEQ that compares
// a cell with itself skips one, and 18 + 2 = 20 also wraps to 0.
TEST(ExecuteInstruction, NextWrapsAtTheLastCell)
{
    machine m = make_machine();
    m.core.cells[N - 1] = test::parse_instruction("NOP.F $0, $0", N);
    m.core.cells[N - 2] = test::parse_instruction("SEQ.F $0, $0", N);
    execute_instruction(m.core, m.side, N - 1);
    execute_instruction(m.core, m.side, N - 2);
    EXPECT_EQ(drain(m.side.queue), (std::vector<std::uint32_t>{0, 0}));
}

// The limit counts the processes waiting in the queue together with the one that is running.
TEST(ExecuteInstruction, SplAtTheProcessLimitQueuesOnlyTheNext)
{
    for (std::uint32_t limit : {2u, 3u}) {
        machine m = make_machine(limit);
        m.core.cells[PC] = test::parse_instruction("SPL.B $5, $0", N);
        // PC is queued first so that it is popped first and process 3 remains waiting, as it would
        // in a battle.
        process_queue_push(m.side.queue, PC);
        process_queue_push(m.side.queue, 3);
        execute_instruction(m.core, m.side, process_queue_pop(m.side.queue));
        // One process waits and the running one continues, which makes two. With a limit of 2 the
        // split is dropped; with 3 there is room for the target, cell 15, behind the next cell,
        // 11.
        std::vector<std::uint32_t> want = {3, at(1)};
        if (limit == 3) {
            want.push_back(at(5));
        }
        EXPECT_EQ(drain(m.side.queue), want) << "limit " << limit;
    }
}

// Runs 200 steps against a std::deque that follows the same rules, so entries lost or reordered
// while the queue grows are noticed.
TEST(ExecuteInstruction, SplGrowsTheQueueKeepingOrder)
{
    // The limit must stay out of reach: a step adds at most one process, so at most 201 can exist.
    machine m = make_machine(1000);
    m.core.cells[PC] = test::parse_instruction("SPL.B $0, $0", N);
    m.core.cells[PC + 1] = test::parse_instruction("JMP.B $-1, $0", N);
    process_queue_push(m.side.queue, PC);
    std::deque<std::uint32_t> model = {PC};
    for (int k = 0; k < 200; ++k) {
        std::uint32_t pc = process_queue_pop(m.side.queue);
        // Stops at the first difference, since the model and the machine would execute different
        // instructions from then on.
        ASSERT_EQ(pc, model.front());
        model.pop_front();
        execute_instruction(m.core, m.side, pc);
        // The SPL queues its next cell before its target, which is PC itself. The JMP in the next
        // cell queues PC alone, so both paths share the push below.
        if (pc == PC) {
            model.push_back(PC + 1);
        }
        model.push_back(PC);
    }
    // Makes sure that the run really went past 16 entries; a short queue would not test growth.
    EXPECT_GT(m.side.queue.count, 16u);
    EXPECT_EQ(drain(m.side.queue), std::vector<std::uint32_t>(model.begin(), model.end()));
}

// Has no queue column, because neither LDP nor STP jumps or kills: the test expects the next cell
// for each case.
struct pspace_case {
    const char* name;
    cells before;
    cells changed;
    std::vector<std::uint16_t> pspace;  // locations 1 .. 3 afterwards
    std::uint16_t result;               // location 0 afterwards
};

const pspace_case PSPACE_CASES[] = {
    {"stp.ab", {{0, "STP.AB #9, #3"}}, {}, {5, 6, 9}, N - 1},
    {"stp to location 0 is the warrior's own", {{0, "STP.AB #9, #0"}}, {}, {5, 6, 7}, 9},
    {"stp index mod P-space size", {{0, "STP.AB #9, #6"}}, {}, {5, 9, 7}, N - 1},
    {"stp.f acts as stp.b", {{0, "STP.F $1, $2"}, {1, "DAT.F $3, $7"}, {2, "DAT.F $1, $2"}}, {}, {5, 7, 7}, N - 1},
    {"stp.ba", {{0, "STP.BA $1, $2"}, {1, "DAT.F $3, $8"}, {2, "DAT.F $1, $2"}}, {}, {8, 6, 7}, N - 1},
    {"stp.a", {{0, "STP.A $1, $2"}, {1, "DAT.F $3, $8"}, {2, "DAT.F $2, $1"}}, {}, {5, 3, 7}, N - 1},
    {"ldp.ab location 0", {{0, "LDP.AB #0, $1"}}, {{1, "DAT.F $0, $-1"}}, {5, 6, 7}, N - 1},
    {"ldp.a", {{0, "LDP.A $1, $2"}, {1, "DAT.F $2, $0"}}, {{2, "DAT.F $6, $0"}}, {5, 6, 7}, N - 1},
    {"ldp.i acts as ldp.b", {{0, "LDP.I $1, $2"}, {1, "DAT.F $2, $3"}}, {{2, "DAT.F $0, $7"}}, {5, 6, 7}, N - 1},
    {"ldp.ba index mod size", {{0, "LDP.BA $1, $2"}, {1, "DAT.F $2, $5"}}, {{2, "DAT.F $5, $0"}}, {5, 6, 7}, N - 1},
};

TEST(ExecuteInstruction, LdpAndStpUseLocationZeroAndTheSharedSpace)
{
    for (const pspace_case& c : PSPACE_CASES) {
        SCOPED_TRACE(c.name);
        machine m = make_machine();
        for (auto [offset, text] : c.before) {
            m.core.cells[at(offset)] = test::parse_instruction(text, N);
        }
        std::vector<instruction> expected = m.core.cells;
        for (auto [offset, text] : c.changed) {
            expected[at(offset)] = test::parse_instruction(text, N);
        }
        execute_instruction(m.core, m.side, PC);
        for (std::uint32_t k = 0; k < N; ++k) {
            EXPECT_EQ(show(m.core.cells[k]), show(expected[k])) << "cell " << k;
        }
        // Skips the first element, since location 0 belongs to the side and is checked separately
        // on the next line.
        EXPECT_EQ(std::vector<std::uint16_t>(m.pspace.begin() + 1, m.pspace.end()), c.pspace);
        EXPECT_EQ(m.side.result, c.result);
        EXPECT_EQ(drain(m.side.queue), std::vector<std::uint32_t>{at(1)});
    }
}

}  // namespace
}  // namespace redtrace
