// Tests of the warrior loader: whole files into warrior records, and every way a load fails.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loader/warrior.h"
#include "tests/support/fatal_trap.h"

namespace redtrace {
namespace {

// Feeds load-file text to the warrior loader and compares the resulting record, or the failure,
// with table rows. The same rows go through several entry points: a stream, a text in memory, and
// forms that either end the process or return a status, so these must agree. Records start out
// filled with leftovers to expose fields the loader does not set. Loads that may end the process
// run inside run_trapped, and tests that need named files work in a scratch directory of their
// own.
std::string repeat_line(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line;
    }
    return text;
}

// Both lines carry their newline, so rows can be joined with + and each piece counts as one line.
const std::string MOV = "MOV.I $0, $1\n";
const std::string DAT = "DAT.F $0, $0\n";

// A warrior record whose every field holds leftovers, so that a field the loader forgets shows.
warrior stale_warrior(std::int32_t number)
{
    // The leftovers differ from the results the rows expect; number is the exception, as the
    // caller sets it and the loader must keep it.
    warrior w{};
    for (instruction& cell : w.code) {
        cell = {0x7777, 0x7777, 0x7777};
    }
    w.length = 55;
    w.start = 9;
    w.has_pin = 1;
    w.pin = 77;
    w.number = number;
    return w;
}

// Loads `text` through a temporary stream; the stream may hold any bytes, NUL included.
void load_text(const std::string& text, warrior* w)
{
    std::FILE* stream = std::tmpfile();
    // A failed ASSERT returns from this helper alone; the caller carries on with the record
    // unloaded and the test marked as failed.
    ASSERT_NE(stream, nullptr);
    // Writes by size and not as a C string, so a NUL inside the text reaches the stream.
    std::fwrite(text.data(), 1, text.size(), stream);
    // Needed after writing: it moves back to the start and allows the switch from writing to
    // reading.
    std::rewind(stream);
    // Closes the stream whenever the scope is left, also when the load leaves it by unwinding.
    struct closer {
        std::FILE* f;
        ~closer() { std::fclose(f); }
    } close_later{stream};
    load_warrior(stream, w, 8000);
}

// A text that must load, with the four values expected in the record afterwards.
struct load_case {
    const char* fault;
    std::string text;
    std::uint32_t length;
    std::uint32_t start;
    std::uint32_t has_pin;
    std::uint64_t pin;
};

// Shown in test names as the fault it catches.
void PrintTo(const load_case& c, std::ostream* os)
{
    *os << c.fault;
}

// The later of ORG and START decides where execution begins: START on instruction 1 followed by
// ORG 0 gives 0, and the reverse order gives 1. ORG START changes nothing. ORG and PIN are cut to
// 16 bits, so 65538 becomes 2 and -1 becomes 65535. The limit of 100 counts instructions, so
// directives and comments may still follow the hundredth. In the last row the text after the NUL
// would be a syntax error if it were parsed.
const std::vector<load_case> LOAD_CASES = {
    {"hundred_instructions_rejected", repeat_line(MOV, 100), 100, 0, 0, 0},
    {"directives_after_hundredth_rejected_or_stored", repeat_line(MOV, 100) + "ORG 42\nPIN 5\n; comment\n\n", 100, 42,
     1, 5},
    {"org_not_applied", MOV + MOV + MOV + "ORG 2\n", 3, 2, 0, 0},
    {"org_not_cut_to_16_bits", MOV + MOV + MOV + "ORG 65538\n", 3, 2, 0, 0},
    {"org_start_moves_start", MOV + MOV + "ORG START\n", 2, 0, 0, 0},
    {"start_label_not_applied", MOV + "START " + DAT + MOV, 3, 1, 0, 0},
    {"later_org_does_not_override_start", MOV + "START " + DAT + "ORG 0\n", 2, 0, 0, 0},
    {"later_start_does_not_override_org", "ORG 2\n" + MOV + "START " + DAT + MOV, 3, 1, 0, 0},
    {"negative_pin_not_truncated", "PIN -1\n" + MOV, 1, 0, 1, 65535},
    {"earlier_pin_kept", "PIN 3\n" + MOV + "PIN 4\n", 1, 0, 1, 4},
    {"lines_after_end_read", MOV + "END\nthis is no statement\nMOV.I $0, $1\n", 1, 0, 0, 0},
    {"last_line_without_newline_lost", MOV + "DAT.F $0, $0", 2, 0, 0, 0},
    {"carriage_return_rejected", "MOV.I $0, $1\r\n", 1, 0, 0, 0},
    {"program_line_rejected", "Program imp\n" + MOV, 1, 0, 0, 0},
    // A whole line reaches the parser however long it is: a long comment stays a comment, and
    // its tail, though it reads as an instruction, loads nothing.
    {"long_comment_tail_parsed", ";" + std::string(299, 'x') + "\n" + MOV, 1, 0, 0, 0},
    {"long_comment_tail_loaded", ";" + std::string(254, 'x') + "MOV.I $0, $1\n" + DAT, 1, 0, 0, 0},
    {"long_instruction_line_split", "MOV.I" + std::string(1000, ' ') + "$0, $1\n", 1, 0, 0, 0},
    {"nul_byte_splits_line", std::string("DAT.F $0, $0\0MOV.", 17) + "\n" + MOV, 2, 0, 0, 0},
};

class LoadCase : public testing::TestWithParam<load_case> {};

// Loads through the stream form; number must still be 1 afterwards, because it belongs to the
// caller.
TEST_P(LoadCase, FillsWarriorRecord)
{
    const load_case& c = GetParam();
    warrior w = stale_warrior(1);
    const test::trapped_run run = test::run_trapped([&] { load_text(c.text, &w); });
    // Ends the test here, since after an exit the record would still hold leftovers; the captured
    // error text explains the failure.
    ASSERT_FALSE(run.exited) << run.err;
    EXPECT_EQ(w.length, c.length);
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.has_pin, c.has_pin);
    EXPECT_EQ(w.pin, c.pin);
    EXPECT_EQ(w.number, 1);
    for (std::uint32_t i = 0; i < w.length; ++i) {
        // START is recorded in w.start, so its flag must not remain in the stored word, where it
        // would alter the instruction's value.
        EXPECT_EQ(w.code[i].word & WORD_START_FLAG, 0) << "start flag left in instruction " << i;
    }
}

// Compares the in-memory loader with the stream loader, cell by cell, instead of repeating the
// row's expectations.
TEST_P(LoadCase, TextFillsTheSameRecord)
{
    const load_case& c = GetParam();
    warrior from_stream = stale_warrior(1);
    load_text(c.text, &from_stream);
    warrior w = stale_warrior(1);
    // Preset to a line no test text has, so the check for 0 proves that a successful load writes
    // the line.
    std::uint32_t line = 12345;
    ASSERT_TRUE(load_warrior_text_result(c.text, &w, 8000, &line).ok());
    EXPECT_EQ(line, 0u);
    // Must match before the loop, which indexes both records up to w.length.
    ASSERT_EQ(w.length, from_stream.length);
    EXPECT_EQ(w.start, from_stream.start);
    EXPECT_EQ(w.has_pin, from_stream.has_pin);
    EXPECT_EQ(w.pin, from_stream.pin);
    for (std::uint32_t i = 0; i < w.length; ++i) {
        EXPECT_EQ(w.code[i].word, from_stream.code[i].word) << i;
        EXPECT_EQ(w.code[i].a_value, from_stream.code[i].a_value) << i;
        EXPECT_EQ(w.code[i].b_value, from_stream.code[i].b_value) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, LoadCase, testing::ValuesIn(LOAD_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

TEST(Loader, InstructionFieldsStoredWrongly)
{
    warrior w = stale_warrior(1);
    // Negative operands wrap into the core of 8000, so -1 is stored as 7999 and -2 as 7998. START
    // stands on the second line and therefore makes instruction 1 the start.
    load_text("DAT.F #0, #0\nSTART ADD.AB #4, $-1\nMOV.I $-2, @-2\nJMP.B $-2, $0\n", &w);
    ASSERT_EQ(w.length, 4u);
    const instruction expected[] = {
        {make_word(0, 0, 1, 1), 0, 0},
        {make_word(4, 3, 1, 0), 4, 7999},
        {make_word(2, 6, 0, 2), 7998, 7998},
        {make_word(11, 2, 0, 0), 7998, 0},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.code[i].word, expected[i].word) << i;
        EXPECT_EQ(w.code[i].a_value, expected[i].a_value) << i;
        EXPECT_EQ(w.code[i].b_value, expected[i].b_value) << i;
    }
    EXPECT_EQ(w.start, 1u);
}

// A text that must be refused, with what each form of the loader reports about it.
struct failure_case {
    const char* fault;
    std::string text;
    std::string message;
    error_code code;     // of load_warrior_result
    std::uint32_t line;  // the line load_warrior_text_result gives the failure
};

// Shown in test names as the fault it catches.
void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << c.fault;
}

const std::string NO_START = "starting address must be inside warrior body\n";

const std::vector<failure_case> FAILURE_CASES = {
    {"hundred_and_first_instruction_accepted", repeat_line(DAT, 101), "too many instructions in warrior 7\n",
     error_code::load_too_many, 101},
    {"overflow_raised_before_parse", repeat_line(DAT, 100) + "MOV.I $0\n", "token '(null)' not ','\n",
     error_code::load_syntax, 101},
    {"empty_file_accepted", "", NO_START, error_code::load_no_start, 0},
    {"comment_only_file_accepted", "; nothing\n\n;here\n", NO_START, error_code::load_no_start, 3},
    {"org_past_end_accepted", MOV + MOV + MOV + "ORG 3\n" + ";after\n", NO_START, error_code::load_no_start, 4},
    {"negative_org_accepted", MOV + "ORG -1\n", NO_START, error_code::load_no_start, 2},
    {"code_after_end_loaded", "END\n" + MOV, NO_START, error_code::load_no_start, 1},
    {"syntax_error_skipped", MOV + "loop " + MOV, "token 'LOOP' not an opcode\n", error_code::load_syntax, 2},
    {"syntax_error_on_a_last_line_without_newline", MOV + MOV + "MOV.I $0 $1", "token '$' not ','\n",
     error_code::load_syntax, 3},
};

// Three tests share these rows, one for each way a failure can reach the caller.
class LoadFailure : public testing::TestWithParam<failure_case> {};

TEST_P(LoadFailure, EndsProcessWithExactMessage)
{
    const failure_case& c = GetParam();
    // The number 7 is what the message "too many instructions in warrior 7" must show.
    warrior w = stale_warrior(7);
    const test::trapped_run run = test::run_trapped([&] { load_text(c.text, &w); });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
}

TEST_P(LoadFailure, ReturnsTheSameMessageWithoutEndingTheProcess)
{
    const failure_case& c = GetParam();
    warrior w = stale_warrior(7);
    status load;
    const test::trapped_run run = test::run_trapped([&] {
        // Opened by hand here because load_text calls the form that ends the process;
        // load_warrior_result returns, so the stream can be closed right after it.
        std::FILE* stream = std::tmpfile();
        std::fputs(c.text.c_str(), stream);
        std::rewind(stream);
        load = load_warrior_result(stream, &w, 8000);
        std::fclose(stream);
    });
    EXPECT_FALSE(run.exited);
    // A returned failure must print nothing; the message is left for the caller to show.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(load.code, c.code);
    EXPECT_EQ(load.message + "\n", c.message);
}

// The loader over a text already read: the same failure, and the line it concerns for the
// "FILE:LINE: " the commands put in front.
TEST_P(LoadFailure, TextGivesTheSameMessageAndItsLine)
{
    const failure_case& c = GetParam();
    warrior w = stale_warrior(7);
    // Overwritten in each row, even by 0 for the empty file, so a leftover 12345 means that no
    // line was reported.
    std::uint32_t line = 12345;
    const status load = load_warrior_text_result(c.text, &w, 8000, &line);
    EXPECT_EQ(load.code, c.code);
    EXPECT_EQ(load.message + "\n", c.message);
    EXPECT_EQ(line, c.line);
}

// A load-file text of more instructions than the fixed record holds loads into the model, up to
// the max length it is given.
TEST(Loader, ModelTextHoldsWarriorsLongerThanTheRecord)
{
    const std::string text = "ORG 149\nPIN 7\n" + repeat_line(DAT, 149) + "START " + MOV + "END\n" + MOV;
    redcode_warrior w;
    std::uint32_t line = 12345;
    ASSERT_TRUE(load_model_text_result(text, 8000, 150, w, &line).ok());
    EXPECT_EQ(line, 0u);
    ASSERT_EQ(w.code.size(), 150u);
    EXPECT_EQ(w.start, 149u);
    EXPECT_TRUE(w.has_pin);
    EXPECT_EQ(w.pin, 7u);
    // A plain MOV.I word: the start flag is removed here as well.
    EXPECT_EQ(w.code[149].word, make_word(2, 6, 0, 0));

    const status longer = load_model_text_result(text, 8000, 149, w, &line);
    EXPECT_EQ(longer.code, error_code::load_too_many);
    EXPECT_EQ(longer.message, "more instructions than the max length 149");
    EXPECT_EQ(line, 152u);
    EXPECT_EQ(w.code.size(), 150u) << "the warrior was changed by a failed load";
}

INSTANTIATE_TEST_SUITE_P(Loader, LoadFailure, testing::ValuesIn(FAILURE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

// A fresh directory as the working directory for one test, removed afterwards.
class ScratchDirectory : public testing::Test {
protected:
    // Runs before each test of the fixture. The old working directory must be remembered before
    // the change, because TearDown goes back to it.
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        // The process id and the test name keep test processes that run at the same time out of
        // each other's directories.
        directory_ =
            std::filesystem::temp_directory_path() / ("loader_test_" + std::to_string(::getpid()) + "_" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
        std::filesystem::current_path(directory_);
    }
    void TearDown() override
    {
        // Leaves the directory before deleting it, so the process is not left with a working
        // directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the loader opens it.
    static void write_file(const char* name, const std::string& text) { std::ofstream(name) << text; }

private:
    std::filesystem::path previous_;
    std::filesystem::path directory_;
};

// Covers loading by name: directives and instructions in the file must reach the record just as
// they do from a stream.
TEST_F(ScratchDirectory, NamedFileNotLoaded)
{
    write_file("imp.red", "ORG 1\nPIN 12\n" + DAT + MOV);
    warrior w = stale_warrior(1);
    const test::trapped_run run = test::run_trapped([&] { load_warrior_file("imp.red", &w, 8000); });
    ASSERT_FALSE(run.exited) << run.err;
    EXPECT_EQ(w.length, 2u);
    EXPECT_EQ(w.start, 1u);
    EXPECT_EQ(w.pin, 12u);
}

// The name "--" has to open a file of that name in the scratch directory; its two instructions
// tell it apart from standard input.
TEST_F(ScratchDirectory, DoubleMinusTakenAsStandardInput)
{
    write_file("--", MOV + MOV);
    warrior w = stale_warrior(1);
    const test::trapped_run run = test::run_trapped([&] { load_warrior_file("--", &w, 8000); });
    ASSERT_FALSE(run.exited) << run.err;
    EXPECT_EQ(w.length, 2u);
}

TEST_F(ScratchDirectory, MissingFileNotReported)
{
    // The directory is fresh, so the name cannot exist; the space in it shows that the message
    // quotes the name whole.
    warrior w = stale_warrior(1);
    const test::trapped_run run = test::run_trapped([&] { load_warrior_file("no such.red", &w, 8000); });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "can't open file no such.red\n");
}

// Reading a directory fails after it opened; what was read so far is no warrior.
TEST_F(ScratchDirectory, ReadErrorTakenAsEndOfFile)
{
    std::filesystem::create_directory("folder.red");
    warrior w = stale_warrior(1);
    const test::trapped_run run = test::run_trapped([&] { load_warrior_file("folder.red", &w, 8000); });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "can't read file folder.red\n");
}

struct file_failure_case {
    const char* path;
    error_code code;
    std::string message;
};

// The returning form must tell a file that does not open from one that opens but cannot be read,
// by code as well as by message.
TEST_F(ScratchDirectory, FileFailuresReturnTheirMessages)
{
    std::filesystem::create_directory("folder.red");
    const file_failure_case cases[] = {
        {"no such.red", error_code::load_cannot_open, "can't open file no such.red"},
        {"folder.red", error_code::load_read, "can't read file folder.red"},
    };
    for (const file_failure_case& c : cases) {
        warrior w = stale_warrior(1);
        status load;
        // Still run under the trap, so that an unwanted exit shows up as a failed check instead of
        // ending the test program.
        const test::trapped_run run = test::run_trapped([&] { load = load_warrior_file_result(c.path, &w, 8000); });
        EXPECT_FALSE(run.exited) << c.path;
        EXPECT_EQ(run.err, "") << c.path;
        EXPECT_EQ(load.code, c.code) << c.path;
        EXPECT_EQ(load.message, c.message);
    }
}

}  // namespace
}  // namespace redtrace
