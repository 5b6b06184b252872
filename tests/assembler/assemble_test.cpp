// Tests of the assembler: sources against the load files the loader reads into the same record,
// and bad sources against their exact messages.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembler/assemble.h"
#include "tests/assembler/loader_oracle.h"

namespace redtrace {
namespace {

// One row of the table of good sources. `fault` is a short case name, not an error: it becomes
// part of the test's name and is what a failure prints, so it has to be unique and made of
// letters, digits and underscores.
struct source_case {
    const char* fault;
    std::string source;
    std::string load_file;  // what the loader must read into the same record
    redcode_parameters parameters = {};
};

// GoogleTest finds this overload through the namespace of source_case and uses it in its messages.
// Without it, a failing parameter would be printed as a dump of its bytes.
void PrintTo(const source_case& c, std::ostream* os)
{
    *os << c.fault;
}

// Small values chosen apart from the defaults, so the constants case can see that they reach the
// source. Fields are reduced modulo 800, so MAXCYCLES 8000 appears there as 0 and READLIMIT-1 as
// 799. pspace_size is left alone, and PSPACESIZE is then expected to be 800 / 16 = 50.
redcode_parameters small_core()
{
    redcode_parameters p;
    p.core_size = 800;
    p.max_processes = 64;
    p.cycles = 8000;
    p.max_length = 20;
    p.min_distance = 20;
    p.rounds = 7;
    p.warriors = 5;
    return p;
}

// A size of 0 asks for the default. The expected values fit the largest divisor of the core size
// that is at most a sixteenth of it: for 102 the bound is 6.375 and the answer 6, while the prime
// 8009 leaves only 1.
redcode_parameters pspace(std::int64_t core_size, std::int64_t size)
{
    redcode_parameters p;
    p.core_size = core_size;
    p.pspace_size = size;
    return p;
}

// Each row pairs a source with a load file that spells out every modifier, mode and relative
// offset. In nested_for_concatenation the four copies are labelled x0101, x0102, x0201 and x0202
// at indexes 0 to 3; the jump sits at index 4, so x0102 is -3 and x0201 is -2. Fields wrap at the
// core size, 8000 unless a row says otherwise: 9223372036854775807 leaves 7807, and the lowest
// 64-bit number leaves -7808, which is 192. Division truncates toward zero, so -7/2 is -3 and -7%3
// is -1.
const std::vector<source_case> SOURCE_CASES = {
    // The default modifier: A immediate, else B immediate, else neither.
    {"default_modifier_dat_nop", "dat #1, 2\ndat 1, 2\nnop #1, #2\nnop 1, 2\n",
     "DAT.F #1, $2\nDAT.F $1, $2\nNOP.F #1, #2\nNOP.F $1, $2\n"},
    {"default_modifier_mov_seq_sne",
     "mov #1, 2\nmov 1, #2\nmov 1, 2\nmov #1, #2\nseq #1, 2\ncmp 1, #2\nseq 1, 2\nsne #1, 2\nsne 1, #2\nsne @1, <2\n",
     "MOV.AB #1, $2\nMOV.B $1, #2\nMOV.I $1, $2\nMOV.AB #1, #2\nSEQ.AB #1, $2\nSEQ.B $1, #2\nSEQ.I $1, $2\n"
     "SNE.AB #1, $2\nSNE.B $1, #2\nSNE.I @1, <2\n"},
    {"default_modifier_arithmetic",
     "add #1, 2\nadd 1, #2\nadd 1, 2\nsub #1, 2\nsub 1, #2\nsub *1, 2\nmul #1, 2\nmul 1, #2\nmul 1, 2\n"
     "div #1, 2\ndiv 1, #2\ndiv 1, 2\nmod #1, 2\nmod 1, #2\nmod 1, }2\n",
     "ADD.AB #1, $2\nADD.B $1, #2\nADD.F $1, $2\nSUB.AB #1, $2\nSUB.B $1, #2\nSUB.F *1, $2\n"
     "MUL.AB #1, $2\nMUL.B $1, #2\nMUL.F $1, $2\nDIV.AB #1, $2\nDIV.B $1, #2\nDIV.F $1, $2\n"
     "MOD.AB #1, $2\nMOD.B $1, #2\nMOD.F $1, }2\n"},
    {"default_modifier_slt_ldp_stp",
     "slt #1, 2\nslt 1, #2\nslt 1, 2\nldp #1, 2\nldp 1, #2\nldp 1, 2\nstp #1, 2\nstp 1, #2\nstp 1, 2\n",
     "SLT.AB #1, $2\nSLT.B $1, #2\nSLT.B $1, $2\nLDP.AB #1, $2\nLDP.B $1, #2\nLDP.B $1, $2\n"
     "STP.AB #1, $2\nSTP.B $1, #2\nSTP.B $1, $2\n"},
    {"default_modifier_jumps_and_spl", "jmp #1, 2\njmz 1, #2\njmn #1, #2\ndjn 1, 2\nspl #1, 2\n",
     "JMP.B #1, $2\nJMZ.B $1, #2\nJMN.B #1, #2\nDJN.B $1, $2\nSPL.B #1, $2\n"},
    {"one_operand_forms", "dat 5\ndat #-1\njmp 3\nspl @2\nmov.ab {1\n",
     "DAT.F #0, $5\nDAT.F #0, #-1\nJMP.B $3, #0\nSPL.B @2, #0\nMOV.AB {1, #0\n"},
    {"every_mode", "mov.i $1, #2\nmov.i @3, <4\nmov.i >5, *6\nmov.i {7, }8\n",
     "MOV.I $1, #2\nMOV.I @3, <4\nMOV.I >5, *6\nMOV.I {7, }8\n"},
    {"names_in_any_case", "MoV.bA 1, 2\nCMP.x #1, 2\nDaT.f 0\n", "MOV.BA $1, $2\nSEQ.X #1, $2\nDAT.F #0, $0\n"},
    {"modifier_names_are_labels", "x dat 0\ni jmp x\nab jmp i, ab\n", "DAT.F #0, $0\nJMP.B $-1, #0\nJMP.B $-1, $0\n"},
    // Labels are relative in operands, absolute in ORG, END and ;assert.
    {"labels_before_and_after_use", "top jmp bottom\nmov top, bottom\nbottom dat top\n",
     "JMP.B $2, #0\nMOV.I $-1, $1\nDAT.F #0, $-2\n"},
    {"labels_on_lines_of_their_own", "first\nsecond:\n  dat 0\nthird\n  jmp first, third\n",
     "DAT.F #0, $0\nJMP.B $-1, $0\n"},
    {"several_labels_on_one_instruction", "dat 0\na b: c jmp a, b\njmp c\n",
     "DAT.F #0, $0\nJMP.B $0, $0\nJMP.B $-1, #0\n"},
    {"org_with_label", "org go\ndat 0\ngo jmp 0\n", "ORG 1\nDAT.F #0, $0\nJMP.B $0, #0\n"},
    {"end_with_label", "dat 0\ndat 0\ngo jmp go\nend go\nthis is not read\n",
     "DAT.F #0, $0\nDAT.F #0, $0\nJMP.B $0, #0\nORG 2\n"},
    {"start_label_any_case", "dat 0\nStart jmp 0\n", "DAT.F #0, $0\nSTART JMP.B $0, #0\n"},
    {"last_start_wins", "org 2\ndat 0\nstart dat 0\ndat 0\nend\n", "DAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nORG 1\n"},
    {"org_after_start_label_wins", "dat 0\nSTART dat 0\norg 0\n", "DAT.F #0, $0\nDAT.F #0, $0\n"},
    {"org_start_without_label", "dat 0\ndat 0\norg START\n", "DAT.F #0, $0\nDAT.F #0, $0\n"},
    {"pin_low_16_bits", "pin -1\ndat 0\npin 65536+7\n", "PIN 7\nDAT.F #0, $0\n"},
    {"equ_is_text", "x EQU 1+2\ndat x*2\n", "DAT.F #0, $5\n"},
    {"equ_inside_equ", "a EQU b+1\nb EQU 10\nmov a, b\n", "MOV.I $11, $10\n"},
    {"equ_names_case_sensitive", "n EQU 4\nN EQU 5\ndat n, N\n", "DAT.F $4, $5\n"},
    {"multi_line_equ", "two EQU mov 0, 1\n    EQU jmp -1\ntwo\ndat 0\ntwo\n",
     "MOV.I $0, $1\nJMP.B $-1, #0\nDAT.F #0, $0\nMOV.I $0, $1\nJMP.B $-1, #0\n"},
    {"equ_not_substituted_after_dot", "i EQU 3\nmov.i i, i\n", "MOV.I $3, $3\n"},
    {"for_with_counter", "n for 3\ndat n, 10*n\nrof\n", "DAT.F $1, $10\nDAT.F $2, $20\nDAT.F $3, $30\n"},
    {"for_counter_on_line_above", "first\nk\nfor 2\ndat k\nrof\njmp first\n",
     "DAT.F #0, $1\nDAT.F #0, $2\nJMP.B $-2, #0\n"},
    {"nested_for_concatenation", "i for 2\nj for 2\nx&i&j dat i, j\nrof\nrof\njmp x0102, x0201\n",
     "DAT.F $1, $1\nDAT.F $1, $2\nDAT.F $2, $1\nDAT.F $2, $2\nJMP.B $-3, $-2\n"},
    {"concatenation_two_digits_at_least", "i for 10\nl&i dat 0\nrof\njmp l01, l10\n",
     "DAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\n"
     "DAT.F #0, $0\nDAT.F #0, $0\nDAT.F #0, $0\nJMP.B $-10, $-1\n"},
    {"for_count_from_equ_and_label", "n EQU 2\ntop dat 0\nfor n+top\ndat 1\nrof\n",
     "DAT.F #0, $0\nDAT.F #0, $1\nDAT.F #0, $1\n"},
    {"for_zero_is_a_comment",
     ";name outside\nfor 0\nthis is any text, even mov 1, 2\nfor example\n;name inside\nrof trailing\ndat 0\n",
     "DAT.F #0, $0\n"},
    {"for_modifier_not_counter", "i for 1\nmov.i i, 0\nrof\n", "MOV.I $1, $0\n"},
    {"predefined_constants_small_core",
     "dat CORESIZE, MAXPROCESSES\ndat MAXCYCLES, MAXLENGTH\ndat MINDISTANCE, PSPACESIZE\ndat ROUNDS, WARRIORS\n"
     "dat READLIMIT-1, WRITELIMIT+1\ndat VERSION, CURLINE\n",
     "DAT.F $0, $64\nDAT.F $0, $20\nDAT.F $20, $50\nDAT.F $7, $5\nDAT.F $799, $1\nDAT.F $94, $5\n", small_core()},
    {"pspace_size_given", "dat PSPACESIZE\n", "DAT.F #0, $7\n", pspace(8000, 7)},
    {"pspace_size_default_no_16", "dat PSPACESIZE\n", "DAT.F #0, $6\n", pspace(102, 0)},
    {"pspace_size_default_prime", "dat PSPACESIZE\n", "DAT.F #0, $1\n", pspace(8009, 0)},
    {"curline_is_index", "dat CURLINE\nfor 2\ndat CURLINE\nrof\nend CURLINE-1\n",
     "DAT.F #0, $0\nDAT.F #0, $1\nDAT.F #0, $2\nORG 2\n"},
    {"operators_and_precedence",
     "dat 2+3*4, (2+3)*4\ndat 7/2, -7/2\ndat 7%3, -7%3\ndat 1-2-3, 2*-3\n"
     "dat 1+2==3, 1<2==1\ndat 2>1, 1>=2\ndat 1<=1, 3!=3\ndat 1||0&&0, (1||0)&&0\ndat !0, !5\ndat -(-4), +4\n"
     "dat 1<2+3, 2*3%4\n",
     "DAT.F $14, $20\nDAT.F $3, $-3\nDAT.F $1, $-1\nDAT.F $-4, $-6\n"
     "DAT.F $1, $1\nDAT.F $1, $0\nDAT.F $1, $0\nDAT.F $1, $0\nDAT.F $1, $0\nDAT.F $4, $4\n"
     "DAT.F $1, $2\n"},
    {"negative_values_reduced", "dat -1, -8001\ndat 8000, 16001\n", "DAT.F $7999, $7999\nDAT.F $0, $1\n"},
    {"hex_and_leading_zeros", "dat 0x10, 010\ndat 08, 0X1f\n", "DAT.F $16, $10\nDAT.F $8, $31\n"},
    {"wide_values_reduced_in_64_bits", "dat 9223372036854775807, -9223372036854775807-1\n", "DAT.F $7807, $192\n"},
    {"redcode_lines_bound_the_warrior",
     "From: a mail header\nSubject: not code\n;redcode-94\ndat 1\n;redcode second warrior\ndat 2\n", "DAT.F #0, $1\n"},
    {"program_line_ignored", "Program imp\nmov 0, 1\n", "MOV.I $0, $1\n"},
    {"comments_and_blank_lines", "\n  ; a comment\nmov 0, 1 ; after\n\t\n", "MOV.I $0, $1\n"},
    {"crlf_lines", "mov 0, 1\r\njmp -1\r\n", "MOV.I $0, $1\nJMP.B $-1, #0\n"},
    {"spaces_around_dot", "mov . i $0, $1\n", "MOV.I $0, $1\n"},
};

// Empty on purpose: it only ties the parameter type to the test below.
class SourceCase : public testing::TestWithParam<source_case> {};

// The expected record is not written by hand. The load file goes through the loader, the source
// through the assembler, and the two records must agree, so a new case needs only two texts.
TEST_P(SourceCase, AssemblesToLoadFileRecord)
{
    const source_case& c = GetParam();
    const assembly_result result = assemble_source(c.source, "t.red", c.parameters);
    // Stops here on failure, since comparing a record that was not assembled would only add noise.
    // The assembler's own messages are printed instead.
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
    // The loader gets the core size of the case, because a negative field such as $-2 stands for a
    // different address in a core of 800 than in one of 8000.
    const warrior loaded = test::load_with_loader(c.load_file, static_cast<std::int32_t>(c.parameters.core_size));
    EXPECT_TRUE(test::same_record(result.warrior, loaded));
}

// The lambda turns the case name into the test name, so a single case can be picked with a filter.
// SOURCE_CASES stands above in the same file and is therefore filled before it is read here.
INSTANTIATE_TEST_SUITE_P(Assembler, SourceCase, testing::ValuesIn(SOURCE_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

// A later ;name replaces an earlier one, and blanks and tabs around the text are dropped. The line
// ";names not this" comes last but must not count, because the keyword has to end after "name".
TEST(Assembler, NameAndAuthorLastOneTrimmed)
{
    const assembly_result result = assemble_source(
        ";name First\n;author  A. Player \t\n;name  Second one \n;names not this\ndat 0\n", "t.red", {});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.warrior.name, "Second one");
    EXPECT_EQ(result.warrior.author, "A. Player");
}

TEST(Assembler, WarningOnlyWithoutAssert)
{
    // A missing ;assert is no error: the result is still ok and only carries a warning, which
    // names the file but no line.
    const assembly_result without = assemble_source("dat 0\n", "w.red", {});
    ASSERT_TRUE(without.ok());
    EXPECT_EQ(without.warnings, std::vector<std::string>{"w.red: warning: no ;assert line checks the parameters"});
    // The label go is used before it is defined, so the condition can only hold if asserts are
    // evaluated once labels are known. It stands on the second instruction, hence the absolute
    // value 1.
    const assembly_result with = assemble_source(";assert CORESIZE == 8000 && go == 1\ndat 0\ngo dat 0\n", "w.red", {});
    ASSERT_TRUE(with.ok()) << testing::PrintToString(with.errors);
    EXPECT_TRUE(with.warnings.empty());
}

// Each instruction keeps the line it was written on; FOR copies keep the line of their text,
// a carriage return is not part of a line, and lines before ;redcode still count.
TEST(Assembler, SourceLineOfEachInstruction)
{
    const assembly_result result =
        assemble_source("junk\n;redcode\n  mov 0, 1 ; copy\r\nfor 2\ndat #1\nrof\n\nspl 0\n", "t.red", {});
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
    // This source has no ;assert line, so the check also shows that a warning does not turn the
    // status into a failure.
    EXPECT_TRUE(assembly_status(result).ok());
    const std::vector<std::pair<std::uint32_t, std::string>> want = {
        {3, "  mov 0, 1 ; copy"}, {5, "dat #1"}, {5, "dat #1"}, {8, "spl 0"}};
    // The loop indexes the result by the expected count, so a wrong size has to end the test
    // first.
    ASSERT_EQ(result.warrior.lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(result.warrior.lines[i].number, want[i].first) << i;
        EXPECT_EQ(result.warrior.lines[i].text, want[i].second) << i;
    }
}

TEST(Assembler, LongerThanLoaderWhenAllowed)
{
    redcode_parameters p;
    // Raised above the 100 instructions that the default parameters allow; otherwise the 101st
    // copy would be refused.
    p.max_length = 200;
    const assembly_result result = assemble_source("for 200\ndat 0\nrof\n", "t.red", p);
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
    // Only the number of instructions is checked, without a load file to compare against.
    EXPECT_EQ(result.warrior.code.size(), 200u);
}

// One row of the table of faulty sources. `errors` is the complete list of messages in the order
// they are reported, and a note about an EQU counts as an entry of its own. `fault` is again the
// unique case name.
struct bad_case {
    const char* fault;
    std::string source;
    std::vector<std::string> errors;
    redcode_parameters parameters = {};
};

void PrintTo(const bad_case& c, std::ostream* os)
{
    *os << c.fault;
}

redcode_parameters max_length(std::int64_t length)
{
    redcode_parameters p;
    p.max_length = length;
    return p;
}

const std::vector<bad_case> BAD_CASES = {
    {"unknown_opcode", "dat 0\nmvo 0, 1\n", {"b.red:2: unknown opcode 'mvo'"}},
    {"number_for_opcode", "5, 1\n", {"b.red:1: expected an opcode, found '5'"}},
    {"unknown_modifier", "mov.q 0, 1\n", {"b.red:1: unknown modifier 'q'"}},
    {"missing_modifier", "mov. 0, 1\n", {"b.red:1: missing modifier after '.'"}},
    {"bad_mode", "mov %0, 1\n", {"b.red:1: bad addressing mode '%'"}},
    {"missing_operand",
     "mov\njmp 1,\nmov #, 1\n",
     {"b.red:1: missing operand", "b.red:2: missing operand", "b.red:3: missing operand"}},
    {"undefined_label", "jmp nowhere\n", {"b.red:1: undefined label 'nowhere'"}},
    {"duplicate_label", "x dat 0\nx dat 0\n", {"b.red:2: duplicate label 'x'"}},
    {"label_used_as_opcode", "x dat 0\nx 1, 2\n", {"b.red:2: label 'x' used as an opcode"}},
    {"opcode_used_as_label", "mov: dat 0\n", {"b.red:1: opcode name 'MOV' used as a label"}},
    {"predefined_as_label", "CORESIZE dat 0\n", {"b.red:1: 'CORESIZE' is predefined and cannot be a label"}},
    {"bad_expression",
     "dat 1+\ndat (1\ndat 1)\n",
     {"b.red:1: expected a value, found the end of the line", "b.red:2: missing ')' before the end of the line",
      "b.red:3: unexpected ')' after the operand"}},
    {"stray_text_after_operands", "mov.i $1+2, $0 junk\n", {"b.red:1: unexpected 'junk' after the operand"}},
    {"bad_number",
     "dat 1abc\ndat 99999999999999999999\n",
     {"b.red:1: bad number '1abc'", "b.red:2: bad number '99999999999999999999'"}},
    {"division_by_zero", "dat 1/0\ndat 1%(2-2)\n", {"b.red:1: division by zero", "b.red:2: division by zero"}},
    {"register_variable", "dat a=1\n", {"b.red:1: register variables are not supported: 'a='"}},
    {"unmatched_for", "for 2\ndat 0\n", {"b.red:1: FOR without ROF"}},
    {"unmatched_rof", "dat 0\nrof\n", {"b.red:2: ROF without FOR"}},
    {"negative_for", "for -1\nrof\ndat 0\n", {"b.red:1: FOR count -1 is negative"}},
    {"for_uses_later_label", "for n\nrof\nn dat 0\n", {"b.red:1: undefined label 'n'"}},
    {"too_many_instructions",
     "dat 0\ndat 0\ndat 0\n",
     {"b.red:3: too many instructions: the warrior may hold 2"},
     max_length(2)},
    {"start_outside", "dat 0\norg 1\n", {"b.red:2: start 1 is outside the warrior (0 .. 0)"}},
    {"start_negative", "dat 0\nend -1\n", {"b.red:2: start -1 is outside the warrior (0 .. 0)"}},
    {"no_instructions", "; nothing\n\n", {"b.red:2: the warrior has no instructions"}},
    {"failed_assert", ";assert CORESIZE == 55\ndat 0\n", {"b.red:1: assertion failed: CORESIZE == 55"}},
    {"failed_assert_on_later_equ",
     ";assert N > 9\nN EQU 4\ndat N\n",
     {"b.red:1: assertion failed: N > 9", "b.red:2: note: EQU 'N', used on line 1, is defined here"}},
    {"assert_with_stray_text", ";assert 1 1\ndat 0\n", {"b.red:1: unexpected '1' after the expression"}},
    {"equ_recursion",
     "x EQU y+1\ny EQU x\ndat x\n",
     {"b.red:3: EQU recursion: 'x' stands in its own text", "b.red:1: note: EQU 'x', used on line 3, is defined here"}},
    {"equ_twice", "x EQU 1\nx EQU 2\ndat x\n", {"b.red:2: EQU name 'x' defined twice"}},
    {"equ_without_name", "dat 0\nEQU 1\n", {"b.red:2: EQU without a name"}},
    {"org_without_value", "org\ndat 0\n", {"b.red:1: ORG needs an expression"}},
    {"binary_bytes",
     std::string("dat 0\nda\x01t 1\n\xc3\xa9 0\ndat 1+\xff\n", 26),
     {"b.red:2: unknown opcode 'da'", "b.red:3: expected an opcode, found byte 0xC3",
      "b.red:4: expected a value, found byte 0xFF"}},
    {"nul_byte", std::string("dat 0\0 1\n", 9), {"b.red:1: unexpected byte 0x00 after the operand"}},
    // A FOR copy or an EQU text reports the line where the faulty text stands, once.
    {"error_in_for_copy_once", "dat 0\nfor 3\ndat 1/0\nrof\n", {"b.red:3: division by zero"}},
    {"error_in_equ_at_use",
     "bad EQU 1/0\ndat 0\ndat bad\n",
     {"b.red:3: division by zero", "b.red:1: note: EQU 'bad', used on line 3, is defined here"}},
    {"error_in_multi_line_equ",
     "a EQU 1\npair EQU dat a\n EQU jmp a/0\nok dat 0\npair\n",
     {"b.red:5: division by zero", "b.red:2: note: EQU 'pair', used on line 5, is defined here"}},
    {"every_error_listed",
     "mvo 0\ndat 1/0\njmp nowhere\n",
     {"b.red:1: unknown opcode 'mvo'", "b.red:2: division by zero", "b.red:3: undefined label 'nowhere'"}},
};

// A separate fixture is needed because a parameterized test class has one parameter type.
class BadCase : public testing::TestWithParam<bad_case> {};

// Checks both views of a failure: the list in the result, and the single status that
// assembly_status makes of it.
TEST_P(BadCase, FailsWithExactMessages)
{
    const bad_case& c = GetParam();
    const assembly_result result = assemble_source(c.source, "b.red", c.parameters);
    EXPECT_FALSE(result.ok());
    // Comparing whole vectors also catches an extra, missing or reordered message, not just a
    // wrong wording.
    EXPECT_EQ(result.errors, c.errors);
    // A failed source must leave no code behind, even when only one of its lines is wrong, so a
    // partly built warrior cannot be mistaken for a usable one.
    EXPECT_TRUE(result.warrior.code.empty());
    const status failed = assembly_status(result);
    EXPECT_EQ(failed.code, error_code::assembly_errors);
    // Position 0 means that the status text begins with the first error, with nothing in front of
    // it.
    EXPECT_EQ(failed.message.find(c.errors.front()), 0u);
    // The messages are joined by newlines with none at the end, so the count is one more than the
    // newlines: three errors, as in missing_operand, need two. This works because no single
    // message contains a newline.
    EXPECT_EQ(std::count(failed.message.begin(), failed.message.end(), '\n') + 1,
              static_cast<std::ptrdiff_t>(c.errors.size()));
}

// Shares the prefix Assembler with the other table; the fixture name keeps the two groups of tests
// apart.
INSTANTIATE_TEST_SUITE_P(Assembler, BadCase, testing::ValuesIn(BAD_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

TEST(Assembler, ErrorsStopAtLimit)
{
    std::string source;
    for (int i = 0; i < 50; ++i) {
        // Each line uses a different label, so every message is distinct and none can be merged
        // with another as a repeat.
        source += "dat nowhere" + std::to_string(i) + "\n";
    }
    const assembly_result result = assemble_source(source, "b.red", {});
    // The extra entry is the closing message, which comes on top of the limit. The test depends on
    // MAX_REPORTED_ERRORS being below the 50 faulty lines.
    ASSERT_EQ(result.errors.size(), MAX_REPORTED_ERRORS + 1);
    EXPECT_EQ(result.errors.front(), "b.red:1: undefined label 'nowhere0'");
    EXPECT_EQ(result.errors.back(), "b.red: too many errors, stopped");
}

// Builds the long inputs of the bounded-source cases. A count of 0 or less gives an empty string.
std::string repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// Holds only the text after the position, since several cases below expect it on different lines
// and put their own "b.red:N: " in front.
constexpr const char* EXPANSION_MESSAGE =
    "FOR and EQU expand the source too far: by more than 1 MiB and 256 bytes per instruction the warrior may hold";

// Hostile sources end with an error, quickly and in bounded memory.
TEST(Assembler, HostileSourcesBounded)
{
    // Each source would grow far beyond its own size if nothing stopped it. An empty FOR body
    // makes no instructions, so the first case needs a limit on lines, while the second hits the
    // limit of 100 instructions. In the EQU chain each name from a to p doubles the next, so a
    // stands for 2^16 copies of q, or 131072 ones, from 17 short lines. The 100000 nested FOR
    // lines fail at the 65th, the first one beyond a depth of 64.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"for 1000000000\nrof\ndat 0\n", "b.red:1: FOR expands to too many lines"},
        {"for 1000000000\ndat 0\nrof\n", "b.red:2: too many instructions: the warrior may hold 100"},
        {"for 100000\nfor 100000\nx EQU 1\nrof\nrof\n", "b.red:3: EQU name 'x' defined twice"},
        {"a EQU b b\nb EQU c c\nc EQU d d\nd EQU e e\ne EQU f f\nf EQU g g\ng EQU h h\nh EQU i i\ni EQU j j\n"
         "j EQU k k\nk EQU l l\nl EQU m m\nm EQU n n\nn EQU o o\no EQU p p\np EQU q q\nq EQU 1 1\ndat a\n",
         "b.red:18: line too long after EQU substitution"},
        {"dat " + std::string(100000, '(') + "1\n", "b.red:1: expression nested too deeply"},
        {"dat " + std::string(100000, '-') + "1\n", "b.red:1: expression nested too deeply"},
        {repeat("FOR 1\n", 100000) + "dat 0\n" + repeat("ROF\n", 100000),
         "b.red:65: FOR blocks nested more than 64 deep"},
        {repeat("a ", 3000) + "dat 0\n", "b.red:1: more than 1000 labels on one line"},
        // EQU texts spend the expansion budget after substitution, whatever holds them.
        {"y EQU " + repeat("1+", 30000) + "1\nFOR 70000\nORG y\nROF\ndat 0\n",
         std::string("b.red:3: ") + EXPANSION_MESSAGE},
        {"y EQU " + repeat("1+", 30000) + "1\ni FOR 70000\nORG y+i\nROF\ndat 0\n",
         std::string("b.red:3: ") + EXPANSION_MESSAGE},
        {"y EQU " + repeat("1+", 30000) + "1\ni FOR 700\n;assert y+i\nROF\ndat 0\n",
         std::string("b.red:3: ") + EXPANSION_MESSAGE},
        {"e EQU\ny EQU " + repeat("e ", 30000) + "\nFOR 70000\ndat y 0\nROF\n",
         std::string("b.red:4: ") + EXPANSION_MESSAGE},
        {"y EQU " + repeat("1+", 40000) + "1\nFOR 70000\nORG y\nROF\ndat 0\n",
         std::string("b.red:3: ") + EXPANSION_MESSAGE},
        {"i FOR 70000\nx&i\nROF\ndat 0\n", std::string("b.red:2: ") + EXPANSION_MESSAGE},
        {"FOR 70000\nx 1\nROF\n", "b.red:2: too many instructions: the warrior may hold 100"},
    };
    for (const auto& [source, first_error] : cases) {
        const assembly_result result = assemble_source(source, "b.red", {});
        EXPECT_FALSE(result.ok());
        // Despite its name, first_error only has to be somewhere in the list; other messages may
        // come before or after it. The source is cut to 60 characters in the failure text because
        // some of these inputs are hundreds of thousands of bytes long.
        EXPECT_NE(std::find(result.errors.begin(), result.errors.end(), first_error), result.errors.end())
            << source.substr(0, 60) << testing::PrintToString(result.errors);
    }
}

// The expansion budget leaves room for the largest warrior written with a FOR, a label and a
// comment on each copy.
TEST(Assembler, LargestWarriorFitsTheExpansionBudget)
{
    redcode_parameters p;
    // MAXLENGTH in the source takes this value, so the FOR makes exactly LARGEST_CORE_SIZE copies.
    // The core size is set to the same number, which the last check relies on.
    p.max_length = LARGEST_CORE_SIZE;
    p.core_size = LARGEST_CORE_SIZE;
    // Each copy carries the costs that count toward expansion: a label built from the counter, an
    // EQU name to replace, and a comment of 100 characters. ORG x01 refers to the first copy,
    // because the counter starts at 1 and is written with at least two digits.
    const std::string source =
        ";assert 1\nstep EQU 7\ni FOR MAXLENGTH\nx&i dat.f i*step, #i ; " + std::string(100, 'c') + "\nROF\nORG x01\n";
    const assembly_result result = assemble_source(source, "big.red", p);
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
    // Has to hold before back() is called, which is undefined on an empty vector.
    ASSERT_EQ(result.warrior.code.size(), static_cast<std::size_t>(LARGEST_CORE_SIZE));
    // The counter of the last copy equals LARGEST_CORE_SIZE, so its A field is 7 times the core
    // size, reduced modulo the core size. Checking the last copy shows that the counter and the
    // substitution were still right at the very end of the expansion.
    EXPECT_EQ(result.warrior.code.back().a_value,
              7u * static_cast<std::uint32_t>(LARGEST_CORE_SIZE) % LARGEST_CORE_SIZE);
}

}  // namespace
}  // namespace redtrace
