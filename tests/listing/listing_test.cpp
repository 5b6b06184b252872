// Tests of the instruction listing: the text of one instruction and listings of core stretches.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing/listing.h"
#include "tests/support/fatal_trap.h"

namespace redtrace {
namespace {

// Checks the listing functions against exact text, down to column widths and signs. Each table row
// names the fault it would catch, and a parameterised suite makes one test of each row: single
// cells go through format_instruction, address ranges through list_core on a numbered core, with
// the output captured by run_trapped. Two plain tests cover a range that runs past the core's end
// and the load-file text that append_load_file_instruction adds.
struct format_case {
    const char* fault;
    instruction cell;
    std::uint32_t core_size;
    std::string text;
};

void PrintTo(const format_case& c, std::ostream* os)
{
    *os << c.fault;
}

// The MOV.I $, $ word that the value cases share, so that those rows differ in their operands and
// core size.
constexpr std::uint16_t MOV_I = make_word(2, 6, 0, 0);

// A value above half the core, rounded down, is shown minus the core size: in a core of 100, 50
// stays 50 and 51 becomes -49, while in a core of 101 the half is 50 and 51 becomes -50. The
// subtraction happens once, so 5 in a core of one cell shows as 4. Numbers fill five columns, and
// -32767 widens its line by one. Opcodes from 18 up and modifier 7 have no name and print question
// marks.
const std::vector<format_case> FORMAT_CASES = {
    {"columns_wrong", {MOV_I, 0, 1}, 8000, "mov.i  $    0 , $    1"},
    {"high_value_not_negative", {MOV_I, 99, 51}, 100, "mov.i  $   -1 , $  -49"},
    {"half_core_made_negative", {MOV_I, 50, 50}, 100, "mov.i  $   50 , $   50"},
    {"odd_core_half_rounded_up", {MOV_I, 50, 51}, 101, "mov.i  $   50 , $  -50"},
    {"largest_core_half_wrong", {MOV_I, 32768, 32769}, 65536, "mov.i  $32768 , $-32767"},
    {"core_of_one_cell", {MOV_I, 0, 5}, 1, "mov.i  $    0 , $    4"},
    {"start_flag_shown", {MOV_I | WORD_START_FLAG, 0, 1}, 8000, "mov.i  $    0 , $    1"},
    {"seq_shown_as_cmp", {make_word(7, 3, 1, 2), 4, 7996}, 8000, "seq.ab #    4 , @   -4"},
    {"modes_swapped", {make_word(16, 4, 6, 7), 1, 2}, 8000, "ldp.ba {    1 , }    2"},
    {"last_opcode_and_modes", {make_word(17, 5, 3, 4), 3, 5}, 8000, "stp.x  <    3 , >    5"},
    {"star_mode_and_b_modifier", {make_word(11, 2, 5, 0), 0, 0}, 8000, "jmp.b  *    0 , $    0"},
    {"opcode_past_table_read", {make_word(18, 0, 0, 0), 0, 0}, 8000, "???.f  $    0 , $    0"},
    {"top_opcode_past_table_read", {make_word(31, 6, 0, 0), 0, 0}, 8000, "???.i  $    0 , $    0"},
    {"modifier_seven_read_past_table", {make_word(0, 7, 0, 0), 0, 0}, 8000, "dat.? $    0 , $    0"},
    {"widest_text_cut", {make_word(31, 3, 7, 7), 32769, 32769}, 65536, "???.ab }-32767 , }-32767"},
};

class FormatCase : public testing::TestWithParam<format_case> {};

TEST_P(FormatCase, WritesExactText)
{
    const format_case& c = GetParam();
    // Bytes past the room promised must stay as they were.
    char buffer[INSTRUCTION_TEXT_SIZE + 8];
    // The fill reaches past INSTRUCTION_TEXT_SIZE, so the last eight bytes act as a guard that the
    // loop below inspects.
    std::memset(buffer, '#', sizeof buffer);
    format_instruction(buffer, c.cell, c.core_size);
    EXPECT_EQ(std::string(buffer), c.text);
    for (std::size_t i = INSTRUCTION_TEXT_SIZE; i < sizeof buffer; ++i) {
        EXPECT_EQ(buffer[i], '#') << "wrote past the buffer at " << i;
    }
}

// The fault becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Listing, FormatCase, testing::ValuesIn(FORMAT_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

// A core whose cell i holds DAT.F $i, $0, so each line shows which cell it listed.
std::vector<instruction> numbered_core(std::int32_t core_size)
{
    std::vector<instruction> core(static_cast<std::size_t>(core_size));
    for (std::int32_t i = 0; i < core_size; ++i) {
        // Word 0 is DAT.F with both modes $, and the A value carries the cell's index.
        core[static_cast<std::size_t>(i)] = {0, static_cast<std::uint16_t>(i), 0};
    }
    return core;
}

struct range_case {
    const char* fault;
    std::int32_t from;
    std::int32_t to;
    std::int32_t core_size;
    std::string listing;
};

void PrintTo(const range_case& c, std::ostream* os)
{
    *os << c.fault;
}

// The range is half open, and the printed address is not reduced while the cell is found modulo
// the core size. Address 9998 in a core of 100 reads cell 98, whose A value shows as -2. INT32_MIN
// leaves -48, which is cell 52 and again shows as -48. The row ending at INT32_MAX must stop after
// one line.
const std::vector<range_case> RANGE_CASES = {
    {"negative_address_not_wrapped", -2, 1, 100,
     "  -2    dat.f  $   -2 , $    0\n"
     "  -1    dat.f  $   -1 , $    0\n"
     "   0    dat.f  $    0 , $    0\n"},
    {"empty_range_listed", 5, 5, 100, ""},
    {"reversed_range_listed", 6, 5, 100, ""},
    {"wide_address_cut", 9998, 10001, 100,
     "9998    dat.f  $   -2 , $    0\n"
     "9999    dat.f  $   -1 , $    0\n"
     "10000    dat.f  $    0 , $    0\n"},
    {"odd_core_wrapped_wrongly", -1, 2, 7,
     "  -1    dat.f  $   -1 , $    0\n"
     "   0    dat.f  $    0 , $    0\n"
     "   1    dat.f  $    1 , $    0\n"},
    {"core_of_one_cell", -2, 1, 1,
     "  -2    dat.f  $    0 , $    0\n"
     "  -1    dat.f  $    0 , $    0\n"
     "   0    dat.f  $    0 , $    0\n"},
    {"top_address_loops_forever", INT32_MAX - 1, INT32_MAX, 100, "2147483646    dat.f  $   46 , $    0\n"},
    {"lowest_address_wrapped_wrongly", INT32_MIN, INT32_MIN + 1, 100, "-2147483648    dat.f  $  -48 , $    0\n"},
};

class RangeCase : public testing::TestWithParam<range_case> {};

TEST_P(RangeCase, PrintsExactListing)
{
    const range_case& c = GetParam();
    const std::vector<instruction> core = numbered_core(c.core_size);
    // The lambda borrows core and c by reference, which is enough because the run is over before
    // either goes out of scope.
    const test::trapped_run run = test::run_trapped([&] { list_core(core.data(), c.from, c.to, c.core_size); });
    EXPECT_EQ(run.out, c.listing);
    EXPECT_FALSE(run.exited);
}

INSTANTIATE_TEST_SUITE_P(Listing, RangeCase, testing::ValuesIn(RANGE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

TEST(Listing, RangePastEndNotWrapped)
{
    const std::vector<instruction> core = numbered_core(100);
    const test::trapped_run run = test::run_trapped([&] { list_core(core.data(), 0, 102, 100); });
    std::vector<std::string> lines;
    // Takes newline-terminated lines; text after the last newline would not be counted.
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(run.out.substr(start, end - start));
    }
    // An assertion that ends the test, because the checks below index up to 101.
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(lines[99], "  99    dat.f  $   -1 , $    0");
    EXPECT_EQ(lines[100], " 100    dat.f  $    0 , $    0");
    EXPECT_EQ(lines[101], " 101    dat.f  $    1 , $    0");
}

// The load-file text of one cell, as format_load_file writes a warrior's line for it.
TEST(Listing, LoadFileInstructionText)
{
    struct load_case {
        instruction cell;
        std::uint32_t core_size;
        const char* text;
    };
    // Unlike the listing, this form is upper case and unpadded, but the sign rule is the same:
    // 4000 is exactly half of 8000 and stays positive, while 7996 becomes -4.
    const load_case cases[] = {
        {{MOV_I, 0, 1}, 8000, "MOV.I $0, $1"},
        {{MOV_I, 7999, 4000}, 8000, "MOV.I $-1, $4000"},
        {{MOV_I, 50, 51}, 101, "MOV.I $50, $-50"},
        {{make_word(7, 3, 1, 2), 4, 7996}, 8000, "SEQ.AB #4, @-4"},
        {{make_word(17, 5, 3, 4), 3, 5}, 8000, "STP.X <3, >5"},
        {{make_word(16, 4, 6, 7), 1, 2}, 8000, "LDP.BA {1, }2"},
        {{make_word(11, 2, 5, 0), 0, 0}, 8000, "JMP.B *0, $0"},
        {{make_word(18, 7, 0, 0), 0, 0}, 8000, "???.? $0, $0"},
    };
    for (const load_case& c : cases) {
        // The existing text must survive, which shows that the function appends instead of
        // assigning.
        std::string text = "kept ";
        append_load_file_instruction(text, c.cell, c.core_size);
        EXPECT_EQ(text, std::string("kept ") + c.text);
    }
}

}  // namespace
}  // namespace redtrace
