// Tests of constants given to the assembler from outside the source: NAME=VALUE read and checked,
// the value winning over the source's EQU, and a name the source never uses refused.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembler/assemble.h"
#include "assembler/constant_definition.h"
#include "tests/assembler/loader_oracle.h"

namespace redtrace {
namespace {

// Checks outside constants at two levels: add_constant_definition turning one NAME=VALUE text into
// a list entry, and assemble_source using a ready-made list. Accepted cases are judged through the
// loader, which reads a hand-written load file, so the expected record does not come from the
// assembler. Refused cases pin the whole error list and an empty warrior. Both case tables feed
// value-parameterized tests, and `fault` names each case in the test output.
struct constant_case {
    const char* fault;
    std::string source;
    std::vector<constant_definition> constants;
    std::string load_file;  // what the loader must read into the same record
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// constant_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const constant_case& c, std::ostream* os)
{
    *os << c.fault;
}

// Each load file is the source worked out by hand with the outside value. In other_equ_reads_it,
// step becomes 4 before gap is evaluated, so gap is 4*3 = 12 and not the 6 the source alone would
// give. In negative_value, 1-x is 1-(-3) = 4. In multi_line_equ_overridden_whole the one value 9
// replaces both EQU lines, and for_count repeats its body three times instead of once.
const std::vector<constant_case> CONSTANT_CASES = {
    {"equ_overridden", "x EQU 3\ndat x, x*2\n", {{"x", 5}}, "DAT.F $5, $10\n"},
    {"no_equ_in_source", "dat n, n\n", {{"n", 7}}, "DAT.F $7, $7\n"},
    {"used_above_its_equ", "dat x, 0\nx EQU 1\n", {{"x", 4}}, "DAT.F $4, $0\n"},
    {"multi_line_equ_overridden_whole", "x EQU 1\n EQU 2\ndat x, 0\n", {{"x", 9}}, "DAT.F $9, $0\n"},
    {"negative_value", "dat 1-x, x\n", {{"x", -3}}, "DAT.F $4, $-3\n"},
    {"for_count", "n EQU 1\nFOR n\ndat 0, 0\nROF\n", {{"n", 3}}, "DAT.F $0, $0\nDAT.F $0, $0\nDAT.F $0, $0\n"},
    {"only_in_assertion", ";assert x == 5\ndat 0, 0\n", {{"x", 5}}, "DAT.F $0, $0\n"},
    {"other_equ_reads_it", "step EQU 2\ngap EQU step*3\ndat gap, step\n", {{"step", 4}}, "DAT.F $12, $4\n"},
    {"two_constants", "dat a, b\n", {{"a", 1}, {"b", 2}}, "DAT.F $1, $2\n"},
};

class ConstantCase : public testing::TestWithParam<constant_case> {};

TEST_P(ConstantCase, AssemblesAsWithTheValueWritten)
{
    const constant_case& c = GetParam();
    // The constants are the fourth argument, so the empty braces stand in for the default
    // parameters.
    const assembly_result result = assemble_source(c.source, "t.red", {}, c.constants);
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
    // The loader is told 8000 while the assembler runs on its defaults, so the comparison relies
    // on the two agreeing on the core size.
    EXPECT_TRUE(test::same_record(result.warrior, test::load_with_loader(c.load_file, 8000)));
}

// The generated name comes from `fault`, which therefore has to be unique within the table and
// hold just letters, digits and underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(Assembler, ConstantCase, testing::ValuesIn(CONSTANT_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

struct bad_constant_case {
    const char* fault;
    std::string source;
    std::vector<constant_definition> constants;
    std::vector<std::string> errors;
};

void PrintTo(const bad_constant_case& c, std::ostream* os)
{
    *os << c.fault;
}

// Errors about unused names carry no line number, keep the order in which the constants were given
// (z before y) and come ahead of errors tied to a line. A modifier or a comment does not count as
// a use. In assertion_sees_new_value the EQU would satisfy x == 4, but the outside 5 is what the
// assertion reads. A second EQU of one name is still an error even when an outside value is given.
const std::vector<bad_constant_case> BAD_CONSTANT_CASES = {
    {"unused_name",
     "step EQU 4\ndat step, 0\n",
     {{"stpe", 1}},
     {"b.red: 'stpe' is given a value but the source never uses it: check the name"}},
    {"unused_listed_before_line_errors",
     "mvo 0\n",
     {{"z", 1}, {"y", 2}},
     {"b.red: 'z' is given a value but the source never uses it: check the name",
      "b.red: 'y' is given a value but the source never uses it: check the name", "b.red:1: unknown opcode 'mvo'"}},
    {"comment_and_modifier_are_no_use",
     "mov.i 0, 1 ; i\n",
     {{"i", 1}},
     {"b.red: 'i' is given a value but the source never uses it: check the name"}},
    {"assertion_sees_new_value",
     ";assert x == 4\nx EQU 4\ndat x, 0\n",
     {{"x", 5}},
     {"b.red:1: assertion failed: x == 4"}},
    {"source_equ_twice_still_refused",
     "x EQU 1\nx EQU 2\ndat x, 0\n",
     {{"x", 3}},
     {"b.red:2: EQU name 'x' defined twice"}},
};

class BadConstantCase : public testing::TestWithParam<bad_constant_case> {};

TEST_P(BadConstantCase, FailsWithExactMessages)
{
    const bad_constant_case& c = GetParam();
    const assembly_result result = assemble_source(c.source, "b.red", {}, c.constants);
    EXPECT_FALSE(result.ok());
    // Compares the complete list, so an extra, missing or reordered message fails the case.
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_TRUE(result.warrior.code.empty());
}

INSTANTIATE_TEST_SUITE_P(Assembler, BadConstantCase, testing::ValuesIn(BAD_CONSTANT_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

TEST(ConstantDefinition, ReadsNameAndValueOrSaysWhatToChange)
{
    struct row {
        const char* text;
        const char* problem;  // "" when accepted
        // Compared just for accepted rows; refused rows carry 0 as filler.
        std::int64_t value;
    };
    // The accepted range is symmetric: 9223372036854775807 passes, while -9223372036854775808,
    // which a 64-bit integer could hold, is refused like the twenty-digit value that overflows. An
    // explicit plus sign and trailing characters are refused too.
    const row rows[] = {
        {"step=5", "", 5},
        {"_x9=-12", "", -12},
        {"big=9223372036854775807", "", INT64_MAX},
        {"step", "'step' is not NAME=VALUE: write the value after '=', as in step=5", 0},
        {"=5", "'' is not a name: a name holds letters, digits and '_' and starts with a letter or '_'", 0},
        {"9x=5", "'9x' is not a name: a name holds letters, digits and '_' and starts with a letter or '_'", 0},
        {"a-b=5", "'a-b' is not a name: a name holds letters, digits and '_' and starts with a letter or '_'", 0},
        {"Mov=1", "'Mov' is an opcode or pseudo-op and cannot be given a value", 0},
        {"EQU=1", "'EQU' is an opcode or pseudo-op and cannot be given a value", 0},
        {"CORESIZE=800", "'CORESIZE' is predefined and cannot be given a value: set the parameter it reads instead", 0},
        {"CURLINE=1", "'CURLINE' is predefined and cannot be given a value: set the parameter it reads instead", 0},
        {"x=", "the value of 'x', '', is not an integer from -9223372036854775807 to 9223372036854775807", 0},
        {"x=4x", "the value of 'x', '4x', is not an integer from -9223372036854775807 to 9223372036854775807", 0},
        {"x=+4", "the value of 'x', '+4', is not an integer from -9223372036854775807 to 9223372036854775807", 0},
        {"x=-9223372036854775808",
         "the value of 'x', '-9223372036854775808', is not an integer from -9223372036854775807 to 9223372036854775807",
         0},
        {"x=99999999999999999999",
         "the value of 'x', '99999999999999999999', is not an integer from -9223372036854775807 to 9223372036854775807",
         0},
    };
    for (const row& r : rows) {
        std::vector<constant_definition> definitions;
        EXPECT_EQ(add_constant_definition(definitions, r.text), r.problem) << r.text;
        // Converted to std::string because comparing the pointer itself with "" would compare
        // addresses, not text.
        if (std::string(r.problem).empty()) {
            // Stops the test before definitions[0] is read from an empty list.
            ASSERT_EQ(definitions.size(), 1u) << r.text;
            EXPECT_EQ(definitions[0].value, r.value) << r.text;
        } else {
            // A refused text must leave the list as it was.
            EXPECT_TRUE(definitions.empty()) << r.text;
        }
    }
}

TEST(ConstantDefinition, SameNameTwiceRefusedAndFirstKept)
{
    std::vector<constant_definition> definitions;
    ASSERT_EQ(add_constant_definition(definitions, "step=4"), "");
    EXPECT_EQ(add_constant_definition(definitions, "step=8"), "'step' is given a value twice: give it once");
    // The refused second text neither appends an entry nor overwrites the value 4.
    ASSERT_EQ(definitions.size(), 1u);
    EXPECT_EQ(definitions[0].value, 4);
}

}  // namespace
}  // namespace redtrace
