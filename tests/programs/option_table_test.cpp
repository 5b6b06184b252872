// The option table: reading a command line through it, value errors, and --help made from it.
#include "programs/support/option_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "programs/support/man_page.h"

namespace redtrace {
namespace {

// Runs command lines through parse_options with one small table and checks the values stored, the
// operands left over and the exact wording of errors. Each row of TABLE joins an option's
// description to the setter that stores its value in a `sample`. parse() builds the argv and
// returns the words together with the results, since the results point into them. The help tests
// use the same rows through option_docs, or single rows of their own.
struct sample {
    std::int64_t size = 10;
    std::uint32_t nested_count = 0;
    // The member has the same name as its type and hides it, so &sample::inner in TABLE means the
    // data member, while sample::inner::count still finds the type. The row for --count reaches
    // its value through these two steps.
    struct inner {
        std::uint32_t count = 0;
    } inner;
    const char* name = nullptr;
    bool flag = false;
    bool help = false;
};

// A setter reports by its return value: an empty string accepts, anything else is the error text.
// The pointer is stored without a copy, so `name` is valid only as long as the argument word it
// came from.
std::string refuse_bad(sample& record, const option_value& value)
{
    record.name = value.text;
    return std::string(value.text) == "bad" ? "no bad names" : "";
}

// A description holds the long name, the short letter or 0 for none, the kind of value, the
// value's label, the lowest and highest number, and the help. The upper bound of --count is the
// largest value its uint32_t member can hold.
constexpr option_row<sample> TABLE[] = {
    {{"--size", 0, value_kind::number, "N", -5, 65536, "the size"}, store_number<&sample::size>},
    {{"--count", 0, value_kind::number, "N", 0, 4294967295, "a count\nover two lines"},
     store_number<&sample::inner, &sample::inner::count>},
    {{"--name", 0, value_kind::text, "WORD", 0, 0, "a name"}, refuse_bad},
    {{"--flag", 0, value_kind::none, "", 0, 0, "a flag"}, store_true<&sample::flag>},
    {{"--help", 'h', value_kind::none, "", 0, 0, "this help"}, store_true<&sample::help>},
};

struct outcome {
    std::vector<std::string> words;  // what the record's and the operands' pointers point into
    sample record;
    option_operands operands;
};

// The words are stored in the result before argv is made, because inserting "sample" could move
// the strings and leave earlier pointers dangling. Returning the result moves it at most, which
// keeps the strings where they are; a copy would still point into the original.
outcome parse(std::vector<std::string> words)
{
    outcome result;
    result.words = std::move(words);
    // Stands in argv[0] for the program's name, which is not read as an operand.
    result.words.insert(result.words.begin(), "sample");
    std::vector<char*> argv;
    for (std::string& word : result.words) {
        argv.push_back(word.data());
    }
    result.operands = parse_options<sample>(static_cast<int>(argv.size()), argv.data(), TABLE, result.record);
    return result;
}

TEST(OptionTable, ValuesInBothSpellingsReachTheirMembers)
{
    // Mixes values after "=" with values in the next word. A lone "-" is an operand, and "--" ends
    // the options without becoming an operand itself, so the last "--size" is an operand and not
    // an option that lacks its value.
    outcome o = parse({"--size=-5", "a", "--count", "4294967295", "--name", "x", "-h", "--flag", "-", "--", "--size"});
    ASSERT_EQ(o.operands.error, "");
    EXPECT_EQ(o.record.size, -5);
    EXPECT_EQ(o.record.inner.count, 4294967295u);
    EXPECT_STREQ(o.record.name, "x");
    EXPECT_TRUE(o.record.flag);
    EXPECT_TRUE(o.record.help);
    ASSERT_EQ(o.operands.words.size(), 3u);
    EXPECT_STREQ(o.operands.words[0], "a");
    EXPECT_STREQ(o.operands.words[1], "-");
    EXPECT_STREQ(o.operands.words[2], "--size");
    // An empty inline value is a value, and an empty text reaches the setter.
    EXPECT_STREQ(parse({"--name="}).record.name, "");
}

TEST(OptionTable, EveryBadNumberHasTheOneWording)
{
    // 65537 and -6 lie one step outside the range, and the last value is too large for 64 bits.
    // The others are not plain decimal: a plus sign, surrounding spaces, a hexadecimal prefix or
    // an exponent are all refused.
    const std::vector<std::string> bad = {"abc", "",   "65537", "-6",  "+1",
                                          " 1",  "1 ", "0x10",  "1e3", "99999999999999999999"};
    for (const std::string& value : bad) {
        SCOPED_TRACE(value);
        EXPECT_EQ(parse({"--size", value}).operands.error, "--size: '" + value + "' is not a number from -5 to 65536");
        EXPECT_EQ(parse({"--size=" + value}).operands.error,
                  "--size: '" + value + "' is not a number from -5 to 65536");
    }
    // A negative number must be refused, not wrapped into the unsigned member. The next check
    // shows that the upper bound itself is accepted.
    EXPECT_EQ(parse({"--count=-1"}).operands.error, "--count: '-1' is not a number from 0 to 4294967295");
    EXPECT_EQ(parse({"--size=65536"}).record.size, 65536);
}

TEST(OptionTable, TheLineIsReadWholeBeforeAnyValue)
{
    struct error_case {
        std::vector<std::string> words;
        const char* error;
    };
    // An unknown option wins over a bad value that stands before it, as in the first case. Among
    // values alone the first on the line decides: the last two cases hold the same two errors in
    // opposite order and report different ones.
    const error_case cases[] = {
        {{"--size", "x", "--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--flag=yes"}, "option '--flag' takes no value"},
        {{"--size"}, "option '--size' needs a value"},
        {{"--name", "bad", "--size", "x"}, "no bad names"},
        {{"--size", "x", "--name", "bad"}, "--size: 'x' is not a number from -5 to 65536"},
    };
    for (const error_case& c : cases) {
        EXPECT_EQ(parse(c.words).operands.error, c.error);
    }
}

TEST(OptionTable, HelpLinesStartAtTheCommandsColumn)
{
    const command_text text = {.name = "sample",
                               .summary = "",
                               .synopsis = "sample [OPTION]... FILE",
                               .description = "Does things.\n",
                               .footer = "Exit status: 0.\n",
                               .exit_status = "",
                               .help_column = 16};
    // Column 16 counts from the start of the line: "  --size N" takes 10 characters, so 6 spaces
    // follow. Further lines of a help text are indented by the full 16.
    EXPECT_EQ(format_help(text, option_docs<sample>(TABLE)),
              "usage: sample [OPTION]... FILE\n"
              "Does things.\n"
              "  --size N      the size\n"
              "  --count N     a count\n"
              "                over two lines\n"
              "  --name WORD   a name\n"
              "  --flag        a flag\n"
              "  -h, --help    this help\n"
              "Exit status: 0.\n");
}

// With column 12, "  --size N" has 10 characters and just fits with its two spaces. "  --count N"
// has 11 and would need 13, so its help moves to the next line.
TEST(OptionTable, ALabelTooLongForTheColumnHasItsHelpOnTheNextLine)
{
    const command_text text = {.name = "sample",
                               .summary = "",
                               .synopsis = "sample",
                               .description = "",
                               .footer = "",
                               .exit_status = "",
                               .help_column = 12};
    // Two spaces at least between a label and its help, as in every other row.
    EXPECT_EQ(format_help(text, option_docs<sample>(TABLE)),
              "usage: sample\n"
              "  --size N  the size\n"
              "  --count N\n"
              "            a count\n"
              "            over two lines\n"
              "  --name WORD\n"
              "            a name\n"
              "  --flag    a flag\n"
              "  -h, --help\n"
              "            this help\n");
}

// Help text made by a function instead of a literal. Its placeholders are filled from the row like
// those of a literal.
std::string two_words()
{
    return "made from {low} to {high}";
}

TEST(OptionTable, HelpShowsTheValuesOfTheRow)
{
    struct help_case {
        option_doc doc;
        std::string_view help;
    };
    // In the second case -3, -5 and 5 are joined without separators into "-3-55". An unknown name
    // in braces and a brace that is not closed stay as they are.
    const help_case cases[] = {
        {{"--n", 0, value_kind::number, "N", 1, 65536, "cells, {low} .. {high} ({default})", 8000},
         "cells, 1 .. 65536 (8000)"},
        {{"--n", 0, value_kind::number, "N", -5, 5, "{default}{low}{high}", -3}, "-3-55"},
        {{"--n", 0, value_kind::number, "N", 0, 9, "no values, {other} and {low"}, "no values, {other} and {low"},
        {{"--n", 0, value_kind::number, "N", 0, 1, "", 0, two_words}, "made from 0 to 1"},
        {{"--n", 0, value_kind::none, "", 0, 0, "a flag"}, "a flag"},
    };
    for (const help_case& c : cases) {
        EXPECT_EQ(option_help(c.doc), c.help);
    }
    // The man page shows the same line.
    const command_text text = {.name = "x",
                               .summary = "",
                               .synopsis = "x",
                               .description = "",
                               .footer = "",
                               .exit_status = "",
                               .help_column = 8};
    EXPECT_NE(format_man_page(text, std::span(&cases[0].doc, 1), "1").find("cells, 1 .. 65536 (8000)"),
              std::string::npos);
}

// The table text follows the footer directly, and an empty option list adds no lines of its own.
TEST(OptionTable, HelpEndsWithATableMadeByTheCommand)
{
    const command_text text = {.name = "x",
                               .summary = "",
                               .synopsis = "x",
                               .description = "",
                               .footer = "Rows:\n",
                               .exit_status = "",
                               .help_column = 8,
                               .footer_table = [] { return std::string("  a 1\n  b 2\n"); }};
    EXPECT_EQ(format_help(text, {}), "usage: x\nRows:\n  a 1\n  b 2\n");
}

}  // namespace
}  // namespace redtrace
