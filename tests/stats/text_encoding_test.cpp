// Outside text made safe for each output: UTF-8 validity, HTML, JSON, CSV and terminal escapes.
#include "stats/text_encoding.h"

#include <gtest/gtest.h>

namespace redtrace {
namespace {

// Each test runs literal inputs through the text helpers and compares the exact bytes that come
// back. The first two walk tables of cases, one for where a UTF-8 sequence ends and one giving
// each input's form in HTML, JSON, CSV and terminal output. The others check shortening by
// characters and when buffered text moves to a file.
TEST(TextEncoding, Utf8SequenceLengthAcceptsOnlyWellFormedSequences)
{
    struct utf8_case {
        std::string_view bytes;
        std::size_t length;
    };
    // A length of 0 marks a malformed start. Only the first sequence counts, so the two bytes of é
    // give 2 although an x follows.
    const utf8_case cases[] = {
        {"a", 1},
        {"\xC3\xA9x", 2},            // é
        {"\xE2\x86\x92", 3},         // →
        {"\xF0\x9F\x98\x80", 4},     // an emoji
        {"\xC3", 0},                 // cut
        {"\x80", 0},                 // stray continuation
        {"\xC0\xAF", 0},             // overlong '/'
        {"\xE0\x80\xAF", 0},         // overlong '/' in three bytes
        {"\xED\xA0\x80", 0},         // a surrogate
        {"\xF4\x90\x80\x80", 0},     // past U+10FFFF
        {"\xFF", 0},
        {"\xE2\x28\xA1", 0},         // second byte not a continuation
    };
    for (const utf8_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(utf8_sequence_length(c.bytes), c.length);
    }
}

TEST(TextEncoding, EachOutputEscapesHostileText)
{
    struct escape_case {
        std::string_view input;
        std::string_view html;
        std::string_view json;
        std::string_view csv;
        std::string_view terminal;
    };
    // The columns differ on purpose: a double quote becomes &quot; in HTML, a backslash pair in
    // JSON and a doubled quote inside a quoted CSV field, and stays as it is for the terminal. An
    // invalid byte becomes U+FFFD in all four.
    const escape_case cases[] = {
        {"plain.trc", "plain.trc", "plain.trc", "plain.trc", "plain.trc"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)</script>",
         "<script>alert(1)</script>", "<script>alert(1)</script>"},
        {"a\"b'c&d", "a&quot;b&#39;c&amp;d", "a\\\"b'c&d", "\"a\"\"b'c&d\"", "a\"b'c&d"},
        {"x,y", "x,y", "x,y", "\"x,y\"", "x,y"},
        {"line\nnext\r", "line\nnext\r", "line\\nnext\\u000d", "\"line\nnext\r\"", "line\\nnext\\r"},
        {"back\\slash\x1b[31m", "back\\slash\x1b[31m", "back\\\\slash\\u001b[31m", "back\\slash\x1b[31m",
         "back\\\\slash\\x1b[31m"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF", "bad\xEF\xBF\xBD", "bad\\ufffd", "bad\xEF\xBF\xBD", "bad\xEF\xBF\xBD"},
    };
    for (const escape_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        // With no file set, the escaped text stays in the buffer, where it can be compared.
        text_out html;
        put_html_escaped(html, c.input);
        EXPECT_EQ(html.buffer, c.html);
        text_out json;
        put_json_escaped(json, c.input);
        EXPECT_EQ(json.buffer, c.json);
        text_out csv;
        put_csv_field(csv, c.input);
        EXPECT_EQ(csv.buffer, c.csv);
        EXPECT_EQ(printable(c.input), c.terminal);
    }
}

TEST(TextEncoding, ShortenKeepsTheEndAndCutsAtACharacterBoundary)
{
    EXPECT_EQ(shorten_text_keep_end("abcdefg", 7, "..."), "abcdefg");
    // The limit includes the marker: 3 dots and the last 4 characters make 7.
    EXPECT_EQ(shorten_text_keep_end("abcdefgh", 7, "..."), "...efgh");
    EXPECT_EQ(character_count("a\xC3\xA9\xE2\x86\x92"), 3u);
    EXPECT_EQ(shorten_text_keep_end("/long/path/w0.trc", 9, "..."), "...w0.trc");
    EXPECT_EQ(shorten_text_keep_end("w0.trc", 9, "..."), "w0.trc");
    // Lengths are characters, not bytes: the one-character ellipsis leaves room for é and x, and é
    // keeps both its bytes.
    EXPECT_EQ(shorten_text_keep_end("\xC3\xA9\xC3\xA9\xC3\xA9x", 3, "\xE2\x80\xA6"), "\xE2\x80\xA6\xC3\xA9x");
}

TEST(TextOut, StreamsToItsFileWhenFullAndOnFlush)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    text_out out;
    out.file = file;
    std::string big(TEXT_OUT_FLUSH_SIZE, 'x');
    text_put(out, big);
    EXPECT_TRUE(out.buffer.empty());
    // Twenty digits are below the flush size, so they wait for text_flush.
    text_put_decimal(out, UINT64_MAX);
    EXPECT_EQ(out.buffer, "18446744073709551615");
    text_flush(out);
    EXPECT_TRUE(out.buffer.empty());
    EXPECT_EQ(std::ftell(file), static_cast<long>(TEXT_OUT_FLUSH_SIZE + 20));
    std::fclose(file);
}

}  // namespace
}  // namespace redtrace
