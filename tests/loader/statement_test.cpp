// Tests of the statement parser: results, stored fields, untouched slots and exact error messages.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "loader/statement.h"
#include "tests/support/fatal_trap.h"

namespace redtrace {
namespace {

// Fields a parse must leave alone show up as this pattern.
constexpr instruction UNTOUCHED{0xAAAA, 0xBBBB, 0xCCCC};

// One line of input that must parse, with the return code and slot contents it leaves behind.
struct statement_case {
    const char* fault;
    std::string line;
    // Operands are reduced modulo this size; ORG and PIN values are not.
    std::int32_t core_size;
    int result;
    instruction slot;  // the slot afterwards
};

// Shown in test names as the fault it catches.
void PrintTo(const statement_case& c, std::ostream* os)
{
    *os << c.fault;
}

// Shortens the table rows; the arguments go to make_word in the same order.
constexpr std::uint16_t word(unsigned opcode, unsigned modifier, unsigned a_mode, unsigned b_mode)
{
    return make_word(opcode, modifier, a_mode, b_mode);
}

// The first two rows give the word as plain numbers, so they check the packing without make_word:
// 2 * 512 + 6 * 64 is MOV.I, and 16384 is the start flag. Operands wrap into the core: -201 in 100
// gives 99, and -2147483648 in 8000 leaves -3648, hence 4352. ORG and PIN keep the low 16 bits in
// a_value whatever the core size, so ORG 65538 gives 2 and not 38. Text after a complete statement
// is ignored, and START may stand before ORG, PIN or END.
const std::vector<statement_case> STATEMENT_CASES = {
    {"start_flag_lost", "START  MOV.I  $     0, $     1", 8000, STMT_INSTRUCTION, {2 * 512 + 6 * 64 + 16384, 0, 1}},
    {"comment_after_instruction_rejected", "dat.f #0,#0 ; comment", 8000, STMT_INSTRUCTION, {9, 0, 0}},
    {"no_blank_needed", "MOV.I$0,$1\n", 8000, STMT_INSTRUCTION, {word(2, 6, 0, 0), 0, 1}},
    {"trailing_text_rejected", "MOV.I $0, $1 garbage +", 8000, STMT_INSTRUCTION, {word(2, 6, 0, 0), 0, 1}},
    {"operand_not_reduced", "MOV.I $-1, $100", 100, STMT_INSTRUCTION, {word(2, 6, 0, 0), 99, 0}},
    {"operand_above_core_not_reduced", "MOV.I $101, $-201", 100, STMT_INSTRUCTION, {word(2, 6, 0, 0), 1, 99}},
    {"largest_core_reduced_wrongly", "MOV.I $-1, $65536", 65536, STMT_INSTRUCTION, {word(2, 6, 0, 0), 65535, 0}},
    {"core_of_one_cell", "MOV.I $-7, $9", 1, STMT_INSTRUCTION, {word(2, 6, 0, 0), 0, 0}},
    {"int32_min_operand", "DAT.F $-2147483648, $2147483647", 8000, STMT_INSTRUCTION, {0, 4352, 3647}},
    {"fields_packed_wrongly", "SPL.BA {7, }-3", 8000, STMT_INSTRUCTION, {word(1, 4, 6, 7), 7, 7997}},
    {"hex_and_octal_operands", "stp.x *0x10,>-010", 8000, STMT_INSTRUCTION, {word(17, 5, 5, 4), 16, 7992}},
    {"cmp_not_seq", "CMP.I $ 0, $ 1", 8000, STMT_INSTRUCTION, {word(7, 6, 0, 0), 0, 1}},
    {"every_mode_read", "JMN.AB @1, <2", 8000, STMT_INSTRUCTION, {word(10, 3, 2, 3), 1, 2}},
    {"empty_line_not_none", "", 8000, STMT_NONE, UNTOUCHED},
    {"blank_line_not_none", " \t\r\n", 8000, STMT_NONE, UNTOUCHED},
    {"comment_not_none", ";redcode-94 anything $ ,", 8000, STMT_NONE, UNTOUCHED},
    {"program_line_not_none", "pRoGrAm 5 $ whatever", 8000, STMT_NONE, UNTOUCHED},
    {"org_start_not_none", "ORG START", 8000, STMT_NONE, UNTOUCHED},
    {"org_value_lost", "ORG 5 other text", 8000, STMT_ORG, {0xAAAA, 5, 0xCCCC}},
    {"negative_org_not_truncated", "ORG -1", 8000, STMT_ORG, {0xAAAA, 65535, 0xCCCC}},
    {"org_reduced_by_core", "ORG 65538", 100, STMT_ORG, {0xAAAA, 2, 0xCCCC}},
    {"negative_pin_not_truncated", "PIN -1", 8000, STMT_PIN, {0xAAAA, 65535, 0xCCCC}},
    {"pin_comment_rejected", "PIN 3 ; comment", 8000, STMT_PIN, {0xAAAA, 3, 0xCCCC}},
    {"end_value_rejected", "END 7", 8000, STMT_END, UNTOUCHED},
    {"start_before_org_rejected", "START ORG 4", 8000, STMT_ORG, {0xAAAA, 4, 0xCCCC}},
    {"start_before_end_rejected", "START END", 8000, STMT_END, UNTOUCHED},
    {"start_before_pin_rejected", "start pin 9", 8000, STMT_PIN, {0xAAAA, 9, 0xCCCC}},
};

class StatementCase : public testing::TestWithParam<statement_case> {};

// Compares the three slot fields one by one, so that a parse which should store nothing, or
// a_value alone, is caught when it writes elsewhere.
TEST_P(StatementCase, StoresExpectedFields)
{
    const statement_case& c = GetParam();
    // Starting from the pattern lets the same three comparisons cover both written and unwritten
    // fields.
    instruction slot = UNTOUCHED;
    EXPECT_EQ(parse_statement(c.line.c_str(), &slot, c.core_size), c.result);
    EXPECT_EQ(slot.word, c.slot.word);
    EXPECT_EQ(slot.a_value, c.slot.a_value);
    EXPECT_EQ(slot.b_value, c.slot.b_value);
}

// One test per row, named after its fault; GoogleTest rejects duplicate names and characters other
// than letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Parser, StatementCase, testing::ValuesIn(STATEMENT_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

// One line that must be refused, with the error text as it is printed.
struct syntax_error_case {
    const char* fault;
    std::string line;
    // Ends in a newline, as the process-ending form writes it; the returned status has the same
    // text without it.
    std::string message;
};

// Shown in test names as the fault it catches.
void PrintTo(const syntax_error_case& c, std::ostream* os)
{
    *os << c.fault;
}

// The quoted token follows from the state the tokenizer leaves. Words appear upper-cased and
// numbers as decimal values, so 0x10 is shown as 16. The end of a line keeps the previous token's
// text, so "MOV.I $" blames '$'. A number empties that text, so "MOV.I $ 0" has nothing left to
// show and prints (null). ORG and PIN add a hint of their own after the common part.
const std::vector<syntax_error_case> SYNTAX_ERROR_CASES = {
    {"eol_after_mode_not_previous_token", "MOV.I $", "token '$' not an integer\n"},
    {"eol_after_dot", "MOV.", "token '.' not a modifier\n"},
    {"start_alone_accepted", "START", "token 'START' not an opcode\n"},
    {"empty_text_not_null", "MOV.I $ 0", "token '(null)' not ','\n"},
    {"org_alone_accepted", "ORG", "token 'ORG' not an integer -- an int or \"START\" follows ORG\n"},
    {"org_label_accepted", "ORG begin", "token 'BEGIN' not an integer -- an int or \"START\" follows ORG\n"},
    {"pin_alone_accepted", "PIN", "token 'PIN' not an integer -- PIN must be an unsigned integer\n"},
    {"pin_start_accepted", "PIN START", "token 'START' not an integer -- PIN must be an unsigned integer\n"},
    {"programs_taken_as_program", "Programs", "token 'PROGRAMS' not an opcode\n"},
    {"label_accepted", "loop MOV.I $0, $1", "token 'LOOP' not an opcode\n"},
    {"number_not_shown_as_value", "5", "token '5' not an opcode\n"},
    {"hex_number_not_shown_decimal", "MOV 0x10", "token '16' not '.'\n"},
    {"missing_comma_accepted", "MOV.I $ 0 $ 1", "token '$' not ','\n"},
    {"missing_modifier_accepted", "MOV $ 0, $ 1", "token '$' not '.'\n"},
    {"missing_mode_accepted", "MOV.I 0, 1", "token '0' not an addressing mode specifier\n"},
    {"missing_b_mode_accepted", "MOV.I $0, 1", "token '1' not an addressing mode specifier\n"},
    {"plus_sign_accepted", "MOV.I $+1, $0", "token '+' not an integer\n"},
    {"expression_accepted", "MOV.I $1+2, $0", "token '+' not ','\n"},
    {"label_operand_accepted", "MOV.I $0, $x", "token 'X' not an integer\n"},
    {"b_value_missing_accepted", "MOV.I $0, $", "token '$' not an integer\n"},
    {"unknown_modifier_accepted", "MOV.Q $0, $0", "token 'Q' not a modifier\n"},
    {"start_comment_accepted", "START ; comment", "token ';' not an opcode\n"},
    {"start_twice_accepted", "START START MOV.I $0, $1", "token 'START' not an opcode\n"},
    {"modifier_as_opcode_accepted", "I.I $0, $0", "token 'I' not an opcode\n"},
    {"high_byte_shown_wrongly", "MOV\xC3", "token '\xC3' not '.'\n"},
    {"negative_number_shown_wrongly", "-0x7fffffff", "token '-2147483647' not an opcode\n"},
};

// Both tests below run on each row, so the two forms of the parser are held to one table of
// messages.
class SyntaxErrorCase : public testing::TestWithParam<syntax_error_case> {};

// Covers parse_statement, which reports a syntax error by printing it to standard error and ending
// the process with status 1.
TEST_P(SyntaxErrorCase, EndsProcessWithExactMessage)
{
    const syntax_error_case& c = GetParam();
    // The call is expected to end the process, so it has to run inside run_trapped for the test to
    // go on and look at the exit status and output.
    const test::trapped_run run = test::run_trapped([&] {
        instruction slot = UNTOUCHED;
        parse_statement(c.line.c_str(), &slot, 8000);
    });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    // The message belongs on standard error; nothing may reach standard output, where it would mix
    // with results.
    EXPECT_EQ(run.out, "");
}

// Covers parse_statement_result, which hands the error back as a status: no exit, nothing printed,
// and the code load_syntax.
TEST_P(SyntaxErrorCase, ReturnsTheSameMessageWithoutEndingTheProcess)
{
    const syntax_error_case& c = GetParam();
    status parse;
    // A preset value, so that the last check can tell whether the parser wrote a result despite
    // the error.
    int result = 99;
    const test::trapped_run run = test::run_trapped([&] {
        instruction slot = UNTOUCHED;
        parse = parse_statement_result(c.line.c_str(), &slot, 8000, &result);
    });
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(parse.code, error_code::load_syntax);
    // Adding the newline lets the row's printed text serve for the returned message too.
    EXPECT_EQ(parse.message + "\n", c.message);
    EXPECT_EQ(result, 99) << "the result is untouched after a syntax error";
}

INSTANTIATE_TEST_SUITE_P(Parser, SyntaxErrorCase, testing::ValuesIn(SYNTAX_ERROR_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

}  // namespace
}  // namespace redtrace
