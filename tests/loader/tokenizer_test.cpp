// Tests of the load-file tokenizer: token codes, token text and value, and where the cursor stops.
#include <cctype>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/names.h"
#include "loader/token.h"

namespace redtrace {
namespace {

// One expected token: a number is checked by value (and empty text), any other by its text.
struct expected_token {
    // A keyword or class code, or for a lone punctuation character the value of the character
    // itself.
    std::int32_t code;
    std::string text;
    // Compared when code is TOK_NUMBER; other rows leave it at 0 and it is ignored.
    std::int32_t value = 0;
};

// Builds the expectation for a number, whose text must be empty because reading a number clears
// token_text.
expected_token number(std::int32_t value)
{
    return {TOK_NUMBER, "", value};
}

// A line and the tokens it must split into; the test itself adds the end-of-line check, so rows do
// not list it.
struct token_case {
    const char* fault;
    std::string line;
    std::vector<expected_token> tokens;
};

// Shown in test names as the fault it catches.
void PrintTo(const token_case& c, std::ostream* os)
{
    *os << c.fault;
}

// A value is first limited to 64 bits and then cut to the low 32: 4294967295 gives -1, twenty
// nines stop at the 64-bit maximum and also give -1, and the negative limit gives 0. A leading 0
// means octal, so 08 is 0 followed by 8, and 0x without a hex digit is 0 followed by a word. Bytes
// above 127 come out negative: 0xC3 is 195, and 195 - 256 is -61. A word of 300 letters splits
// into 255 and 45.
const std::vector<token_case> TOKEN_CASES = {
    {"keyword_with_modifier_split_wrongly", "  mov.i", {{260, "MOV"}, {'.', "."}, {289, "I"}}},
    {"label_not_upper_cased", "Label_1", {{TOK_WORD, "LABEL_1"}}},
    {"start_not_keyword", "start", {{TOK_START, "START"}}},
    {"cmp_not_seq", "cmp seq", {{265, "CMP"}, {265, "SEQ"}}},
    {"modifier_only_after_dot", "b", {{285, "B"}}},
    {"keyword_prefix_matched", "MOVE ORGAN", {{TOK_WORD, "MOVE"}, {TOK_WORD, "ORGAN"}}},
    {"program_made_keyword", "Program", {{TOK_WORD, "PROGRAM"}}},
    {"negative_number_lost", "-12", {number(-12)}},
    {"minus_blank_made_number", "- 12", {{'-', "-"}, number(12)}},
    {"hex_not_read", "0x1F 0X1f", {number(31), number(31)}},
    {"octal_not_read", "010", {number(8)}},
    {"negative_hex_lost", "-0x10", {number(-16)}},
    {"number_swallows_letters", "1abc", {number(1), {TOK_WORD, "ABC"}}},
    {"bad_octal_digit_swallowed", "08", {number(0), number(8)}},
    {"bare_hex_prefix_swallowed", "0x", {number(0), {288, "X"}}},
    {"hex_prefix_without_digit", "0xg", {number(0), {TOK_WORD, "XG"}}},
    {"binary_prefix_read", "0b1", {number(0), {TOK_WORD, "B1"}}},
    {"low_32_bits_not_kept", "4294967295 2147483648", {number(-1), number(INT32_MIN)}},
    {"overflow_not_saturated_high", "99999999999999999999", {number(-1)}},
    {"overflow_not_saturated_low", "-99999999999999999999", {number(0)}},
    {"int64_limits_wrong", "9223372036854775807 -9223372036854775808", {number(-1), number(0)}},
    {"plus_sign_made_number", "+1", {{'+', "+"}, number(1)}},
    {"underscore_starts_word", "_x", {{'_', "_"}, {288, "X"}}},
    {"mode_characters_wrong",
     "$#@<>*{}",
     {{292, "$"}, {293, "#"}, {294, "@"}, {295, "<"}, {296, ">"}, {297, "*"}, {298, "{"}, {299, "}"}}},
    {"punctuation_not_own_code", ".,;", {{'.', "."}, {',', ","}, {';', ";"}}},
    {"high_byte_not_negative", "MOV\xC3", {{260, "MOV"}, {-61, "\xC3"}}},
    {"high_byte_taken_as_letter", "\xE9t\xE9", {{-23, "\xE9"}, {TOK_WORD, "T"}, {-23, "\xE9"}}},
    {"whitespace_class_wrong", "\t\v\fdat\r\n", {{258, "DAT"}}},
    {"long_word_not_cut_at_255",
     std::string(300, 'q'),
     {{TOK_WORD, std::string(255, 'Q')}, {TOK_WORD, std::string(45, 'Q')}}},
};

class TokenCase : public testing::TestWithParam<token_case> {};

// Walks the line by passing each returned cursor to the next call. The text and value are read
// from the shared token_text and token_value, so they must be checked before another token
// overwrites them.
TEST_P(TokenCase, SplitsLineIntoExpectedTokens)
{
    const token_case& c = GetParam();
    const char* cursor = c.line.c_str();
    for (const expected_token& want : c.tokens) {
        // Reset for each token to a number no row expects, so a call that stores no code cannot
        // pass on the previous one.
        std::int32_t code = -1000;
        cursor = next_token(cursor, &code);
        // Stops at the first wrong code, since later tokens would be read from a misplaced cursor.
        ASSERT_EQ(code, want.code) << "in '" << c.line << "'";
        EXPECT_STREQ(token_text.data(), want.text.c_str());
        if (code == TOK_NUMBER) {
            EXPECT_EQ(token_value, want.value);
        }
    }
    std::int32_t code = -1000;
    // After the listed tokens just the end may remain; this also catches a row whose line yields
    // more tokens than expected.
    const char* end = next_token(cursor, &code);
    EXPECT_EQ(code, TOK_EOL);
    EXPECT_EQ(*end, '\0');
    // Reading again at the end must be harmless, because a caller may ask for a token after the
    // line has run out.
    EXPECT_EQ(next_token(end, &code), end) << "the cursor must stay on the NUL";
    EXPECT_EQ(code, TOK_EOL);
}

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenCase, testing::ValuesIn(TOKEN_CASES),
                         [](const auto& param_info) { return std::string(param_info.param.fault); });

// The keyword table of the load-file format, written out: opcode codes are 258 + the opcode's
// number in trace files (DAT 0 ... STP 17), modifier codes 283 + the modifier's (F 0 ... I 6).
struct expected_keyword {
    std::string_view name;
    std::int32_t code;
};
// The order matters, because the test compares it with keyword_table index by index. CMP and SEQ
// share 265, which makes them two spellings of one opcode.
constexpr expected_keyword KEYWORDS[] = {
    {"DAT", 258}, {"SPL", 259}, {"MOV", 260}, {"DJN", 261}, {"ADD", 262}, {"JMZ", 263}, {"SUB", 264},   {"MOD", 272},
    {"CMP", 265}, {"SEQ", 265}, {"JMP", 269}, {"JMN", 268}, {"SNE", 266}, {"MUL", 271}, {"DIV", 273},   {"SLT", 267},
    {"NOP", 270}, {"LDP", 274}, {"STP", 275}, {"ORG", 278}, {"END", 279}, {"PIN", 280}, {"START", 301}, {"F", 283},
    {"A", 284},   {"B", 285},   {"AB", 286},  {"BA", 287},  {"X", 288},   {"I", 289},
};

// Every keyword, in upper and lower case, gives its code; the table holds exactly these rows
// in this order, so a code typed wrongly into it, or into the shared name tables it is built
// from, shows here.
TEST(Tokenizer, KeywordCodeDisagreesWithInstructionTables)
{
    // This pass takes the codes from keyword_table itself and shows that lookup agrees with it;
    // the pass below compares the table with the rows written out here.
    for (const keyword& row : keyword_table) {
        std::string lower(row.name);
        for (char& ch : lower) {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        std::int32_t code = 0;
        next_token(lower.c_str(), &code);
        EXPECT_EQ(code, row.code) << row.name;
        // The token text is upper case even though the input was lower case.
        EXPECT_EQ(std::string_view(token_text.data()), row.name);
    }
    // Must hold before the loop, which indexes both tables by the same i.
    ASSERT_EQ(keyword_table.size(), std::size(KEYWORDS));
    for (std::size_t i = 0; i < std::size(KEYWORDS); ++i) {
        const expected_keyword& want = KEYWORDS[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(keyword_table[i].name, want.name);
        EXPECT_EQ(keyword_table[i].code, want.code);
        // The trailing blank makes the word end at a separator as well as at the NUL; both must
        // give the same keyword.
        for (std::string word : {std::string(want.name), std::string(want.name) + " "}) {
            std::int32_t code = 0;
            next_token(word.c_str(), &code);
            EXPECT_EQ(code, want.code) << word;
            for (char& ch : word) {
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            next_token(word.c_str(), &code);
            EXPECT_EQ(code, want.code) << word;
        }
    }
    // Names the trace files and listings print by opcode and modifier number.
    EXPECT_EQ(opcode_names[static_cast<std::size_t>(272 - TOK_OPCODE_FIRST)], "MOD");
    // The number is the code less the first opcode code: 265 - 258 is 7, the opcode that CMP also
    // maps to.
    EXPECT_EQ(opcode_names[static_cast<std::size_t>(265 - TOK_OPCODE_FIRST)], "SEQ");
    // By the same rule 286 - 283 is modifier 3.
    EXPECT_EQ(modifier_names[static_cast<std::size_t>(286 - TOK_MODIFIER_FIRST)], "AB");
}

// Pins down what stays in the shared token_text and token_value between calls, which the parser's
// messages at the end of a line depend on.
TEST(Tokenizer, EndOfLineChangesTokenTextOrValue)
{
    std::int32_t code = 0;
    next_token("7", &code);
    next_token("abc", &code);
    EXPECT_EQ(token_value, 7) << "only numbers change the value";

    next_token("", &code);
    EXPECT_EQ(code, TOK_EOL);
    EXPECT_STREQ(token_text.data(), "ABC") << "an empty line leaves the previous text";
    next_token("   \n", &code);
    EXPECT_STREQ(token_text.data(), "ABC") << "a blank line leaves the previous text";

    // The following call reads the end of the line, so the empty text seen there was left by the
    // number.
    const char* cursor = next_token("5", &code);
    next_token(cursor, &code);
    EXPECT_STREQ(token_text.data(), "") << "a number empties the text";

    cursor = next_token(".", &code);
    next_token(cursor, &code);
    EXPECT_STREQ(token_text.data(), ".");
}

}  // namespace
}  // namespace redtrace
