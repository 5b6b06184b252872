// The text writers of each output format on hostile text: UTF-8 repair, JSON, CSV, HTML, terminal.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "common/csv_writer.h"
#include "common/html_text.h"
#include "common/json_writer.h"
#include "common/terminal_text.h"
#include "common/utf8_text.h"

namespace redtrace {
namespace {

// A macro rather than a constant, so that it joins with neighbouring literals, as in FFFD "x".
// Escapes are read before literals are joined, so text after it cannot run into the last \xBD.
#define FFFD "\xEF\xBF\xBD"

// Makes a row's bytes legible in a failure trace: PrintToString quotes the string and escapes
// bytes that do not print.
std::string shown(std::string_view bytes)
{
    return testing::PrintToString(std::string(bytes));
}

// Expected results agree with Python's bytes.decode("utf-8", "replace"): one U+FFFD for each
// maximal subpart of an ill-formed sequence.
TEST(Utf8Text, EachMaximalInvalidSubpartBecomesOneReplacement)
{
    // One row drives three functions: first_utf8_piece on the start of the bytes,
    // utf8_sequence_length on the same start, and valid_utf8 on the whole.
    struct utf8_case {
        std::string_view bytes;
        // For an ill-formed start this is the number of bytes that one replacement stands for, so
        // a caller can skip them and go on.
        std::size_t first_length;  // of the first piece
        bool first_valid;
        std::string_view repaired;
    };
    // How many replacements appear depends on how far a sequence could still have become valid. E2
    // 82 is a proper beginning, so both bytes share one U+FFFD. E0 must be followed by A0 to BF,
    // so in E0 80 AF the E0 ends alone, 80 and AF are then stray, and three replacements result.
    const utf8_case cases[] = {
        {"a", 1, true, "a"},
        {"\xC3\xA9x", 2, true, "\xC3\xA9x"},                // U+00E9
        {"\xE2\x86\x92", 3, true, "\xE2\x86\x92"},          // U+2192
        {"\xF0\x9F\x98\x80", 4, true, "\xF0\x9F\x98\x80"},  // U+1F600
        {"\xED\x9F\xBF", 3, true, "\xED\x9F\xBF"},          // U+D7FF, just below the surrogates
        {"\xF4\x8F\xBF\xBF", 4, true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last
        {"\xEF\xBF\xBD", 3, true, FFFD},                    // U+FFFD itself
        {"\xC3", 1, false, FFFD},                           // cut at the end after 1 byte
        {"\xE2\x82", 2, false, FFFD},                       // cut at the end after 2 of 3
        {"\xF0\x9F\x98", 3, false, FFFD},                   // cut at the end after 3 of 4
        {"\xE2\x82x", 2, false, FFFD "x"},                  // cut inside the text
        {"\xF0\x9F\x98x", 3, false, FFFD "x"},
        {"\x80", 1, false, FFFD},                                      // stray continuation byte
        {"\xC0\xAF", 1, false, FFFD FFFD},                             // overlong '/' in 2 bytes
        {"\xE0\x80\xAF", 1, false, FFFD FFFD FFFD},                    // overlong '/' in 3 bytes
        {"\xF0\x80\x80\xAF", 1, false, FFFD FFFD FFFD FFFD},           // overlong '/' in 4 bytes
        {"\xED\xA0\x80", 1, false, FFFD FFFD FFFD},                    // surrogate U+D800
        {"\xF4\x90\x80\x80", 1, false, FFFD FFFD FFFD FFFD},           // past U+10FFFF
        {"\xF8\x88\x80\x80\x80", 1, false, FFFD FFFD FFFD FFFD FFFD},  // old 5-byte form
        {"\xFF\xFE", 1, false, FFFD FFFD},
        {"\xE2\x28\xA1", 1, false, FFFD "(" FFFD},  // second byte not a continuation
        {"w\xFF\xFE.red", 1, true, "w" FFFD FFFD ".red"},
    };
    for (const utf8_case& c : cases) {
        SCOPED_TRACE(shown(c.bytes));
        utf8_piece piece = first_utf8_piece(c.bytes);
        EXPECT_EQ(piece.length, c.first_length);
        EXPECT_EQ(piece.valid, c.first_valid);
        // Unlike first_utf8_piece, this reports 0 for an ill-formed start instead of the length to
        // skip, so a loop that advances by it must handle 0 itself.
        EXPECT_EQ(utf8_sequence_length(c.bytes), c.first_valid ? c.first_length : 0);
        EXPECT_EQ(valid_utf8(c.bytes), c.repaired);
    }
    // Empty text gives 0 too, the same answer as ill-formed text.
    EXPECT_EQ(utf8_sequence_length(""), 0u);
    EXPECT_EQ(valid_utf8(""), "");
}

TEST(JsonWriter, StringsAreValidUtf8WithQuotesBackslashesAndControlsEscaped)
{
    struct json_case {
        std::string_view text;
        std::string_view json;
    };
    const json_case cases[] = {
        {"plain.red", "\"plain.red\""},
        {"", "\"\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\r\t\x1b[31m\x7f", "\"line\\nnext\\u000d\\u0009\\u001b[31m\x7f\""},
        {std::string_view("a\0b", 3), "\"a\\u0000b\""},
        {"\x1f ", "\"\\u001f \""},
        {"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x98\x80\""},
        {"<a>&'", "\"<a>&'\""},
        {"w\xFF\xFE.red", "\"w\\ufffd\\ufffd.red\""},
        {"end\xE2\x82", "\"end\\ufffd\""},
        {"end\xF0\x9F\x98", "\"end\\ufffd\""},
        {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"\xE2\x82\"", "\"\\ufffd\\\"\""},  // a cut sequence does not swallow the quote after it
        {"\xC3\\", "\"\\ufffd\\\\\""},
    };
    for (const json_case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        // Starting from "[" shows that the writer appends and leaves earlier output alone.
        std::string out = "[";
        json_put_string(out, c.text);
        EXPECT_EQ(out, std::string("[").append(c.json));
    }
}

TEST(JsonWriter, IntegersAreExactOverSixtyFourBits)
{
    std::string out;
    json_put_integer(out, std::numeric_limits<std::uint64_t>::max());
    out += ' ';
    // The smallest 64-bit value has no positive counterpart in its own type, so a writer that
    // negates it as a signed number would overflow.
    json_put_integer(out, std::numeric_limits<std::int64_t>::min());
    out += ' ';
    // The shift binds tighter than the or, so this is 2^53 + 1. A detour through double would
    // print 9007199254740992.
    json_put_integer(out, std::uint64_t{1} << 53 | 1);  // the first integer a double cannot hold
    out += ' ';
    json_put_integer(out, std::numeric_limits<std::uint32_t>::max());
    out += ' ';
    json_put_integer(out, -1);
    out += ' ';
    json_put_integer(out, 0u);
    out += ' ';
    json_put_bool(out, true);
    out += ' ';
    json_put_bool(out, false);
    EXPECT_EQ(out, "18446744073709551615 -9223372036854775808 9007199254740993 4294967295 -1 0 true false");
}

TEST(CsvWriter, FieldsAreQuotedAfterRfc4180AndValidUtf8)
{
    struct csv_case {
        std::string_view text;
        std::string_view field;
    };
    // Only a comma, a quote, CR or LF causes quoting; a tab or a backslash does not. Inside quotes
    // each quote is doubled, so a field of one quote becomes four characters. In the last row the
    // cut sequence is replaced without losing the comma and quote that follow it.
    const csv_case cases[] = {
        {"plain.trc", "plain.trc"},
        {"", ""},
        {"<a>&'", "<a>&'"},
        {"x,y", "\"x,y\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"lf\nhere", "\"lf\nhere\""},
        {"crlf\r\n", "\"crlf\r\n\""},
        {"back\\slash\t", "back\\slash\t"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF", "bad" FFFD},
        {"cut\xE2\x82,\"", "\"cut" FFFD ",\"\"\""},
    };
    for (const csv_case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        // The separator belongs to the caller: the result must be exactly "a," and the field.
        std::string out = "a,";
        csv_put_field(out, c.text);
        EXPECT_EQ(out, "a," + std::string(c.field));
    }
    std::string number;
    csv_put_unsigned(number, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(number, "18446744073709551615");
    EXPECT_EQ(CSV_LINE_END, "\r\n");
}

TEST(HtmlText, SpecialCharactersBecomeReferencesAndTextBecomesValidUtf8)
{
    // The two writers escape the same characters and differ only on ill-formed UTF-8, so each row
    // holds both results.
    struct html_case {
        std::string_view text;
        std::string_view bytes;  // html_put_escaped_bytes
        std::string_view valid;  // html_put_text
    };
    // An input that already reads &amp; is escaped again, as the text must display exactly as
    // given. For E2 82 before "<", html_put_escaped_bytes keeps the two bytes and html_put_text
    // puts one U+FFFD, but the "<" must be escaped in both.
    const html_case cases[] = {
        {"plain", "plain", "plain"},
        {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;",
         "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
        {"a\"b&c", "a&quot;b&amp;c", "a&quot;b&amp;c"},
        {"&amp;", "&amp;amp;", "&amp;amp;"},
        {"line\nnext", "line\nnext", "line\nnext"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"w\xFF.red", "w\xFF.red", "w" FFFD ".red"},
        {"\xE2\x82<", "\xE2\x82&lt;", FFFD "&lt;"},
        {"\xED\xA0\x80", "\xED\xA0\x80", FFFD FFFD FFFD},
    };
    for (const html_case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        std::string bytes;
        html_put_escaped_bytes(bytes, c.text);
        EXPECT_EQ(bytes, c.bytes);
        std::string valid;
        html_put_text(valid, c.text);
        EXPECT_EQ(valid, c.valid);
    }
}

TEST(TerminalText, ControlCharactersCannotBreakTheLineOrSendEscapes)
{
    struct terminal_case {
        std::string_view text;
        std::string_view line;
    };
    // The backslash is doubled so that an escape made here cannot be confused with the same
    // characters in the text. Some literals are split after \x9b or \x9B because the 2 that
    // follows is a hex digit and would be read as part of the escape.
    const terminal_case cases[] = {
        {"plain.trc", "plain.trc"},
        {"a\"b'c&d<e>", "a\"b'c&d<e>"},
        {"line\nnext\r\tx", "line\\nnext\\r\\tx"},
        {"back\\slash\x1b[31m\x7f", "back\\\\slash\\x1b[31m\\x7f"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF\xE2\x82", "bad\\xff\\xe2\\x82"},  // ill-formed: each byte shown
        {"\x01\x1f", "\\x01\\x1f"},                 // C0 ends
        {"csi\x9b"
         "2J",
         "csi\\x9b2J"},  // raw 8-bit CSI byte
        {"c1\xC2\x80\xC2\x9B"
         "2J\xC2\x9F",
         "c1\\u0080\\u009b2J\\u009f"},                     // C1 as UTF-8
        {"\xC2\xA0nbsp\xC2\xA9", "\xC2\xA0nbsp\xC2\xA9"},  // just past C1: kept
        {"\xE2\x80\xAA\xE2\x80\xAE"
         "der.red",
         "\\u202a\\u202eder.red"},                         // embedding, override
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},  // isolates
        // The neighbours of the bidirectional ranges are kept.
        {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"\xE2\x86\x92\xF0\x9F\x98\x80", "\xE2\x86\x92\xF0\x9F\x98\x80"},  // arrow, emoji kept
        {"", ""},
    };
    for (const terminal_case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(printable(c.text), c.line);
    }
}

TEST(TerminalText, FixedLinesLoseOnlyWhatATerminalActsOn)
{
    struct terminal_case {
        std::string_view text;
        std::string_view line;
    };
    // Here the backslash stays single, so the result cannot be turned back into the original
    // bytes. Stray bytes such as E9 and FF stay as well, but raw 80 and 9B are escaped. In the
    // last row 86 and 92 lie in that same range yet belong to a valid arrow, so sequences have to
    // be recognised before single bytes are judged.
    const terminal_case cases[] = {
        {"plain.trc", "plain.trc"},
        {"back\\slash\x1b[31m\x7f\n", "back\\slash\\x1b[31m\\x7f\\n"},  // the backslash kept
        {"caf\xE9 \xFF\xC3", "caf\xE9 \xFF\xC3"},                       // Latin-1, stray bytes kept
        {"csi\x9b"
         "2J\x80",
         "csi\\x9b2J\\x80"},  // raw C1 bytes shown
        {"c1\xC2\x9B"
         "2J",
         "c1\\u009b2J"},
        {"\xE2\x80\xAE"
         "der\xE2\x81\xA9",
         "\\u202eder\\u2069"},
        {"caf\xC3\xA9\xE2\x86\x92", "caf\xC3\xA9\xE2\x86\x92"},
    };
    for (const terminal_case& c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_EQ(without_terminal_controls(c.text), c.line);
    }
}

TEST(TerminalText, LinesKeepTheirBreaksAndEscapeTheRest)
{
    // Only the line feed survives as a break; the escape byte and the direction override are still
    // written out.
    EXPECT_EQ(printable_lines("a.red:1: x\x1b[2J\nb\xE2\x80\xAE.red:2: y\n"),
              "a.red:1: x\\x1b[2J\nb\\u202e.red:2: y\n");
    // A lone carriage return is escaped, since it would move the cursor back and let later text
    // overwrite the line. No line feed is added at the end.
    EXPECT_EQ(printable_lines("one line\r"), "one line\\r");
}

TEST(Utf8Text, ShortenKeepsTheEndAndCutsAtACharacterBoundary)
{
    EXPECT_EQ(shorten_text_keep_end("abcdefg", 7, "..."), "abcdefg");
    // The marker counts towards the limit: 7 - 3 leaves 4 characters, "efgh".
    EXPECT_EQ(shorten_text_keep_end("abcdefgh", 7, "..."), "...efgh");
    EXPECT_EQ(character_count("a\xC3\xA9\xE2\x86\x92"), 3u);
    EXPECT_EQ(shorten_text_keep_end("/long/path/w0.trc", 9, "..."), "...w0.trc");
    EXPECT_EQ(shorten_text_keep_end("w0.trc", 9, "..."), "w0.trc");
    // Lengths are in characters, not bytes. The input has 4 characters in 7 bytes and the marker
    // is 1 character in 3 bytes, so 3 - 1 = 2 characters are kept, the two-byte one whole.
    EXPECT_EQ(shorten_text_keep_end("\xC3\xA9\xC3\xA9\xC3\xA9x", 3, "\xE2\x80\xA6"), "\xE2\x80\xA6\xC3\xA9x");
}

}  // namespace
}  // namespace redtrace
