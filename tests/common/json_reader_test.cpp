// The JSON reader: what it accepts, what it refuses and where it says the fault is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "common/utf8_text.h"

namespace redtrace {
namespace {

// Parses short JSON texts with json_parse and inspects the json_value tree or the error it
// reports. Accepted texts check kinds, resolved strings and members, also with a filter that drops
// some of them; refused texts check the exact message with its line and column. Numbers stay as
// text in the tree until json_unsigned or json_signed converts them, which the last test covers.
TEST(JsonReader, ReadsEveryKindOfValue)
{
    json_value v;
    ASSERT_TRUE(json_parse(" {\"a\":[1,-2,3.5e1,true,false,null],\"b\":{\"c\":\"d\"}} \n", v).ok());
    ASSERT_EQ(v.kind, json_kind::object);
    const json_value* a = json_member(v, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->items.size(), 6u);
    EXPECT_EQ(a->items[1].text, "-2");
    // The number keeps its spelling instead of becoming 35, so no precision is lost in parsing.
    EXPECT_EQ(a->items[2].text, "3.5e1");
    EXPECT_TRUE(a->items[3].boolean);
    EXPECT_EQ(a->items[4].kind, json_kind::boolean);
    EXPECT_FALSE(a->items[4].boolean);
    EXPECT_EQ(a->items[5].kind, json_kind::null);
    EXPECT_EQ(json_member(*json_member(v, "b"), "c")->text, "d");
    EXPECT_EQ(json_member(v, "z"), nullptr);
}

TEST(JsonReader, ResolvesEscapes)
{
    struct escape_case {
        const char* json;
        std::string value;
    };
    // The expected values are UTF-8. The pair d83d de00 combines to 0x10000 + 0x3d * 0x400 + 0x200
    // = 0x1F600, which takes four bytes. A surrogate without its partner becomes U+FFFD, the bytes
    // EF BF BD, and the text behind it is kept, as the A after the lone high one shows.
    const escape_case cases[] = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair
        {R"("\ud83d x")", "\xEF\xBF\xBD x"},        // a lone high surrogate
        {R"("\ude00\ud83d\u0041")",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "A"},  // lone low, then high before a non-surrogate
        {R"("\u0000")", std::string(1, '\0')},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
    };
    for (const escape_case& c : cases) {
        json_value v;
        ASSERT_TRUE(json_parse(c.json, v).ok()) << c.json;
        EXPECT_EQ(v.text, c.value) << c.json;
    }
}

TEST(JsonReader, ReadsBackWhatTheWriterWrites)
{
    const std::string texts[] = {std::string("a\0b", 3), "\x01\x1f\x7f", "\xff\xfe", "</script>", "\xF0\x9F\x98\x80"};
    for (const std::string& text : texts) {
        std::string json;
        json_put_string(json, text);
        json_value v;
        ASSERT_TRUE(json_parse(json, v).ok()) << json;
        // Bytes such as ff fe are not UTF-8 and do not survive writing, so the result is compared
        // with the repaired text, not with the input.
        EXPECT_EQ(v.text, valid_utf8(text));
    }
}

TEST(JsonReader, RefusesMalformedTextAndSaysWhere)
{
    struct bad_case {
        std::string json;
        const char* message;
    };
    // Lines and columns count from 1, and a newline starts the columns again. In {"a":1,} the
    // closing brace is the 8th character, where a name was due. In 01 the 0 is already a whole
    // number, so the fault is the text after it. For a repeated member, the position is that of
    // the second name.
    const bad_case cases[] = {
        {"", "line 1 column 1: the text ends where a value should be"},
        {"{\"a\":1,}", "line 1 column 8: expected a member name in quotes"},
        {"[1,]", "line 1 column 4: not a JSON value"},
        {"[[],]", "line 1 column 5: not a JSON value"},
        {"[,]", "line 1 column 2: not a JSON value"},
        {"[1 2]", "line 1 column 4: expected , or ] in an array"},
        {"{\"a\":1\n,\"a\":2}", "line 2 column 2: the member \"a\" is given twice"},
        {"\"abc", "line 1 column 5: the string has no closing quote"},
        {"\"a\nb\"", "line 1 column 3: a control character in a string"},
        {"\"\xff\"", "line 1 column 2: not UTF-8"},
        {"\"\xED\xA0\x80\"", "line 1 column 2: not UTF-8"},  // an encoded surrogate
        {"\"\\x\"", "line 1 column 3: an unknown escape in a string"},
        {"\"\\u12g4\"", "line 1 column 6: a \\u escape needs four hex digits"},
        {"01", "line 1 column 2: more text after the value"},
        {"-", "line 1 column 2: not a JSON value"},
        {"1.", "line 1 column 3: a number needs digits after its point"},
        {"1e+", "line 1 column 4: a number needs digits in its exponent"},
        {"tru", "line 1 column 1: not a JSON value"},
        {"{} {}", "line 1 column 4: more text after the value"},
        {std::string(JSON_MAX_DEPTH + 1, '[') + std::string(JSON_MAX_DEPTH + 1, ']'),
         "line 1 column 65: arrays and objects nested more than 64 deep"},
    };
    for (const bad_case& c : cases) {
        json_value v;
        status s = json_parse(c.json, v);
        EXPECT_EQ(s.code, error_code::json_syntax) << c.json;
        EXPECT_EQ(s.message, c.message) << c.json;
    }
    json_value deepest;
    // Exactly JSON_MAX_DEPTH levels are still accepted; the last case above has one more.
    EXPECT_TRUE(json_parse(std::string(JSON_MAX_DEPTH, '[') + std::string(JSON_MAX_DEPTH, ']'), deepest).ok());
}

TEST(JsonReader, SkippedMembersAreCheckedButNotKept)
{
    // Returns true for members to keep. A member named keep passes under any holder, but inner
    // passes only directly inside keep.
    const json_member_filter keep = [](std::string_view holder, std::string_view name) {
        return name == "keep" || (holder == "keep" && name == "inner");
    };
    json_value v;
    status s = json_parse("{\"skip\":[[],{\"keep\":[1]}],\"keep\":{\"inner\":[2],\"keep\":3,\"other\":{}},\"x\":\"y\"}",
                          v, keep);
    ASSERT_TRUE(s.ok()) << s.message;
    // The keep nested inside skip is gone too: dropping a member drops everything below it,
    // whatever the filter says of the names there.
    ASSERT_EQ(v.names, (std::vector<std::string>{"keep"}));
    // names and items run in parallel, so items[0] is the value of names[0].
    const json_value& kept = v.items[0];
    ASSERT_EQ(kept.names, (std::vector<std::string>{"inner", "keep"}));
    ASSERT_EQ(kept.items[0].items.size(), 1u);
    EXPECT_EQ(kept.items[0].items[0].text, "2");
    EXPECT_EQ(kept.items[1].text, "3");

    // A skipped member is read as strictly as a kept one.
    struct bad_case {
        const char* json;
        const char* message;
    };
    // The last case shows that names of dropped members are still remembered, as the second skip
    // is found at column 11.
    const bad_case cases[] = {
        {"{\"skip\":[1,]}", "line 1 column 12: not a JSON value"},
        {"{\"skip\":{\"a\":1,}}", "line 1 column 16: expected a member name in quotes"},
        {"{\"skip\":[1 2]}", "line 1 column 12: expected , or ] in an array"},
        {"{\"skip\":\"\xff\"}", "line 1 column 10: not UTF-8"},
        {"{\"skip\":1,\"skip\":2}", "line 1 column 11: the member \"skip\" is given twice"},
    };
    for (const bad_case& c : cases) {
        json_value w;
        status bad = json_parse(c.json, w, keep);
        EXPECT_EQ(bad.code, error_code::json_syntax) << c.json;
        EXPECT_EQ(bad.message, c.message) << c.json;
    }
}

TEST(JsonReader, IntegersAreExactOverSixtyFourBits)
{
    struct integer_case {
        const char* json;
        bool is_unsigned;
        std::uint64_t unsigned_value;
        bool is_signed;
        std::int64_t signed_value;
    };
    // The cases sit at the edges of both types: 18446744073709551615 fits only the unsigned one,
    // and one more fits neither. A minus sign rules out unsigned even for -0. 1.0 and 1e3 are
    // refused for how they are written, although their values are whole, and a quoted "1" is a
    // string.
    const integer_case cases[] = {
        {"0", true, 0, true, 0},
        {"18446744073709551615", true, UINT64_MAX, false, 0},
        {"18446744073709551616", false, 0, false, 0},
        {"9223372036854775807", true, 9223372036854775807ULL, true, INT64_MAX},
        {"-9223372036854775808", false, 0, true, INT64_MIN},
        {"-1", false, 0, true, -1},
        {"-0", false, 0, true, 0},
        {"1.0", false, 0, false, 0},
        {"1e3", false, 0, false, 0},
        {"\"1\"", false, 0, false, 0},
    };
    for (const integer_case& c : cases) {
        json_value v;
        ASSERT_TRUE(json_parse(c.json, v).ok()) << c.json;
        // No case expects 7, so a conversion that reports success without storing its result is
        // caught.
        std::uint64_t u = 7;
        std::int64_t s = 7;
        EXPECT_EQ(json_unsigned(v, u), c.is_unsigned) << c.json;
        EXPECT_EQ(json_signed(v, s), c.is_signed) << c.json;
        // After a refused conversion only the return value is checked, so what the output then
        // holds is left open.
        if (c.is_unsigned) {
            EXPECT_EQ(u, c.unsigned_value) << c.json;
        }
        if (c.is_signed) {
            EXPECT_EQ(s, c.signed_value) << c.json;
        }
    }
}

}  // namespace
}  // namespace redtrace
