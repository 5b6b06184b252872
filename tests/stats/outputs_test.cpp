// The JSON, CSV and text outputs of hand-built runs, byte for byte where the format is the point.
#include <gtest/gtest.h>

#include "stats/stats_csv.h"
#include "stats/stats_json.h"
#include "stats/text_summary.h"
#include "tests/stats/run_fixture.h"

namespace redtrace {
namespace {

// Feeds hand-built runs to the JSON, CSV and text writers and compares what lands in the buffer of
// a text_out. Three of the tests take the same run, with counts up to 2^64 - 1 and a path holding
// a comma, quotes and a newline, so each format's own escaping shows in its expected text.
// make_warrior_rows gets one path for each file of the run.
const auto& TWO_PATHS = test::FULL_RANGE_PATHS;

TEST(StatsJson, WritesEveryMemberWithFull64BitIntegersAndEscapedPaths)
{
    trace_run run = test::full_range_run();
    text_out out;
    write_stats_json(out, run, TWO_PATHS, make_warrior_rows(run, TWO_PATHS));
    // Warriors are listed by index, while the files are not sorted by warrior, so b.trc is second
    // above and first below. The instruction count 15 is the histogram's sum, 3 + 2 + 1 + 9, not
    // that of the files' counts.
    EXPECT_EQ(
        out.buffer,
        "{\n"
        "  \"warriors\": [\n"
        "    {\"index\": 0, \"files\": [\"<a>,\\\"x\\\"\\n.trc\"]},\n"
        "    {\"index\": 1, \"files\": [\"b.trc\"]}\n"
        "  ],\n"
        "  \"files\": [\n"
        "    {\"path\": \"b.trc\", \"warrior_index\": 1, \"instruction_count\": 7},\n"
        "    {\"path\": \"<a>,\\\"x\\\"\\n.trc\", \"warrior_index\": 0, \"instruction_count\": 18446744073709551605}\n"
        "  ],\n"
        "  \"histogram\": {\n"
        "    \"MOV.I\": 3,\n"
        "    \"DJN.F\": 2,\n"
        "    \"STP.BA\": 1,\n"
        "    \"unnamed\": 9\n"
        "  },\n"
        "  \"pair_matrix\": {\n"
        "  \"djn_f\": [\n"
        "    [0,18446744073709551615],\n"
        "    [0,2]\n"
        "  ],\n"
        "  \"mov_i\": [\n"
        "    [0,0],\n"
        "    [0,3]\n"
        "  ]\n"
        "  },\n"
        "  \"instruction_count\": 15,\n"
        "  \"checksum\": 4294967295,\n"
        "  \"physical_bytes\": 123,\n"
        "  \"logical_bytes\": 18446744073709551615\n"
        "}\n");
}

TEST(StatsJson, NoFilesGivesEmptyArraysAndZeroes)
{
    trace_run run = test::make_run({});
    text_out out;
    write_stats_json(out, run, {}, {});
    // "unnamed" is written even at 0, while a named instruction without a count gets no member.
    EXPECT_EQ(out.buffer,
              "{\n  \"warriors\": [],\n  \"files\": [],\n  \"histogram\": {\n    \"unnamed\": 0\n  },\n"
              "  \"pair_matrix\": {\n  \"djn_f\": [],\n  \"mov_i\": []\n  },\n"
              "  \"instruction_count\": 0,\n  \"checksum\": 0,\n  \"physical_bytes\": 0,\n  \"logical_bytes\": 0\n}\n");
}

TEST(StatsCsv, EachTableWithHeaderQuotingAndCrlf)
{
    trace_run run = test::full_range_run();
    std::vector<warrior_row> rows = make_warrior_rows(run, TWO_PATHS);
    struct csv_case {
        const char* name;
        const char* expected;
    };
    // Records end in CRLF, but the newline inside the path stays a bare \n within its quotes. The
    // unnamed count leaves the modifier field empty.
    const csv_case cases[] = {
        {"pairs",
         "warrior,peer,djn_f,mov_i\r\n"
         "\"<a>,\"\"x\"\"\n.trc\",b.trc,18446744073709551615,0\r\n"
         "b.trc,b.trc,2,3\r\n"},
        {"opcodes", "opcode,modifier,count\r\nMOV,I,3\r\nDJN,F,2\r\nSTP,BA,1\r\nunnamed,,9\r\n"},
        {"warriors",
         "warrior,djn_f,mov_i,instructions\r\n"
         "\"<a>,\"\"x\"\"\n.trc\",18446744073709551615,0,18446744073709551605\r\n"
         "b.trc,2,3,7\r\n"},
    };
    for (const csv_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<csv_table> table = csv_table_named(c.name);
        ASSERT_TRUE(table.has_value());
        text_out out;
        write_stats_csv(out, *table, run, rows);
        EXPECT_EQ(out.buffer, c.expected);
    }
    // A prefix of "pairs" and an empty name match no table.
    EXPECT_FALSE(csv_table_named("pair").has_value());
    EXPECT_FALSE(csv_table_named("").has_value());
}

TEST(TextSummary, TotalsTopInstructionsByCountAndWarriorSums)
{
    trace_run run = test::full_range_run();
    text_out out;
    write_text_summary(out, run, make_warrior_rows(run, TWO_PATHS));
    // The shares are of all 15 instructions, so 9 gives 60.0%. The compression ratio is worked out
    // in double: 18446744073709551615 / 123 is about 149973529054549200.1, and doubles that large
    // lie 32 apart, hence the 216 at the end.
    EXPECT_EQ(out.buffer,
              "2 warriors, 2 trace files\n"
              "instructions                      15\n"
              "checksum                  4294967295\n"
              "physical bytes                   123\n"
              "logical bytes   18446744073709551615\n"
              "compression     149973529054549216.00 : 1 (logical : physical bytes)\n"
              "\n"
              "most executed instructions\n"
              "  unnamed 9   60.0%\n"
              "  MOV.I   3   20.0%\n"
              "  DJN.F   2   13.3%\n"
              "  STP.BA  1    6.7%\n"
              "\n"
              "per warrior\n"
              "  warrior                       DJN.F  MOV.I          instructions\n"
              "  <a>,\"x\"\\n.trc  18446744073709551615      0  18446744073709551605\n"
              "  b.trc                             2      3                     7\n");
}

TEST(TextSummary, ListsOnlyTheTenMostExecutedAndCutsLongLabels)
{
    trace_run run = test::make_run({0});
    // Codes 0..11 executed 1..12 times: the ten listed are 12 down to 3.
    for (unsigned code = 0; code < 12; ++code) {
        // Modifiers 0 to 6 keep each code a named one: code 11 becomes opcode 1, modifier 4,
        // listed as SPL.BA with count 12.
        unsigned opcode = code / 7;
        unsigned modifier = code % 7;
        run.histogram[exec_code(opcode, modifier)] = code + 1;
        run.instruction_count += code + 1;
    }
    std::string long_name = std::string(60, 'n') + "end.trc";
    const char* paths[] = {long_name.c_str()};
    text_out out;
    write_text_summary(out, run, make_warrior_rows(run, paths));
    const std::string& text = out.buffer;
    EXPECT_NE(text.find("  SPL.BA  12"), std::string::npos);
    EXPECT_NE(text.find("  DAT.B    3"), std::string::npos);
    // Padded like the DAT.B entry, so an eleventh entry would be found by this text if it were
    // listed.
    EXPECT_EQ(text.find("  DAT.A    2"), std::string::npos);
    EXPECT_EQ(text.find("  DAT.F    1"), std::string::npos);
    // Three dots, SUMMARY_LABEL_WIDTH - 10 letters and the 7 of end.trc fill the label width
    // exactly. One more n in a row, looked for below, would mean a longer label.
    std::string shown = "..." + std::string(SUMMARY_LABEL_WIDTH - 10, 'n') + "end.trc";
    EXPECT_NE(text.find("  " + shown + "      0      0"), std::string::npos);
    EXPECT_EQ(text.find(std::string(SUMMARY_LABEL_WIDTH - 9, 'n')), std::string::npos);
}

}  // namespace
}  // namespace redtrace
