// Tests of the HTML page, byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blockstream/byte_totals.h"
#include "report/html_report.h"
#include "report/tallies.h"
#include "tests/support/fatal_trap.h"

namespace redtrace {
namespace {

std::string page_for(const std::vector<const char*>& labels)
{
    // The page is built from the global tallies, so they must be set up first, with as many
    // warriors as there are labels.
    return test::run_trapped([&] { print_report(labels); }).out;
}

TEST(HtmlReport, EmptyRunPrintsTheFourTablesWithNoWarriors)
{
    ASSERT_TRUE(init_tallies(0));
    reset_byte_totals();
    // The tables differ when there is nothing to show: the matrix keeps its header row, the opcode
    // table has no row at all, and the Enquiry table still prints a sum of 0.
    EXPECT_EQ(page_for({}),
              "<html>\n<body>\n<h1>RESULTS</h1>\n"
              "<h2>Enquiry Matrix</h2><table border=\"1\">\n<tr><th></th></tr>\n</table>\n"
              "<h2>Opcode Execution Frequency</h2><table border=\"1\">\n</table>\n"
              "<h2>Enquiry</h2><table border=\"1\">\n"
              "<tr><th>Warrior</th><th>djn.f</th><th>mov.i</th></tr>\n"
              "<tr><th>Sum:</th><td>0</td><td>0</td></tr>\n</table>\n"
              "<h2>Summary</h2><table border=\"1\">\n"
              "<tr><th># instructions</th><td>0</td></tr>\n"
              "<tr><th>checksum</th><td>0</td></tr>\n"
              "<tr><th>physical bytes</th><td>0</td></tr>\n"
              "<tr><th>logical bytes</th><td>0</td></tr>\n</table>\n"
              "</body>\n</html>\n");
}

TEST(HtmlReport, SmallRunIsPrintedExactly)
{
    ASSERT_TRUE(init_tallies(2));
    // Each pair is djn.f, then mov.i. Cell [1][1] is left at the zero that init_tallies gave it,
    // and it is still printed.
    trace_tallies.pair_matrix[0][0] = {1, 2};
    trace_tallies.pair_matrix[0][1] = {3, 4};
    trace_tallies.pair_matrix[1][0] = {5, 0};
    // The index is opcode * 8 + modifier: 22 is 2 * 8 + 6, and 150 is 18 * 8 + 6. Rows follow this
    // index, and codes with a count of zero get no row.
    trace_tallies.histogram[0] = 7;      // DAT.F
    trace_tallies.histogram[22] = 6;     // MOV.I
    trace_tallies.histogram[24] = 9;     // DJN.F
    trace_tallies.histogram[59] = 1;     // SEQ.AB: CMP and SEQ share it
    trace_tallies.histogram[23] = 100;   // modifier 7: counted, never shown
    trace_tallies.histogram[150] = 100;  // opcode 18: counted, never shown
    trace_tallies.histogram[142] = 2;    // STP.I, the last row shown
    // The sum of the histogram entries above, including the 200 that have no row: 7 + 6 + 9 + 1 +
    // 100 + 100 + 2.
    trace_tallies.instruction_count = 225;
    // The largest 32-bit value, which would come out as -1 if it were printed as signed.
    trace_tallies.checksum = 4294967295u;
    reset_byte_totals();
    // Physical bytes first, then logical bytes.
    block_byte_totals = {123, 45678};
    // The Enquiry rows add up the matrix rows: a.trc has 1 + 3 = 4 and 2 + 4 = 6, b.trc has 5 and
    // 0, and the last row adds these to 9 and 6.
    EXPECT_EQ(
        page_for({"a.trc", "b.trc"}),
        "<html>\n<body>\n<h1>RESULTS</h1>\n"
        "<h2>Enquiry Matrix</h2><table border=\"1\">\n"
        "<tr><th></th><th>a.trc</th><th>b.trc</th></tr>\n"
        "<tr><th>a.trc</th><td>djn.f:&nbsp;1<br/>mov.i:&nbsp;2</td><td>djn.f:&nbsp;3<br/>mov.i:&nbsp;4</td></tr>\n"
        "<tr><th>b.trc</th><td>djn.f:&nbsp;5<br/>mov.i:&nbsp;0</td><td>djn.f:&nbsp;0<br/>mov.i:&nbsp;0</td></tr>\n"
        "</table>\n"
        "<h2>Opcode Execution Frequency</h2><table border=\"1\">\n"
        "<tr><th>DAT</th><th>F</th><td>7</td></tr>\n"
        "<tr><th>MOV</th><th>I</th><td>6</td></tr>\n"
        "<tr><th>DJN</th><th>F</th><td>9</td></tr>\n"
        "<tr><th>SEQ</th><th>AB</th><td>1</td></tr>\n"
        "<tr><th>STP</th><th>I</th><td>2</td></tr>\n"
        "</table>\n"
        "<h2>Enquiry</h2><table border=\"1\">\n"
        "<tr><th>Warrior</th><th>djn.f</th><th>mov.i</th></tr>\n"
        "<tr><th>a.trc</th><td>4</td><td>6</td></tr>\n"
        "<tr><th>b.trc</th><td>5</td><td>0</td></tr>\n"
        "<tr><th>Sum:</th><td>9</td><td>6</td></tr>\n"
        "</table>\n"
        "<h2>Summary</h2><table border=\"1\">\n"
        "<tr><th># instructions</th><td>225</td></tr>\n"
        "<tr><th>checksum</th><td>4294967295</td></tr>\n"
        "<tr><th>physical bytes</th><td>123</td></tr>\n"
        "<tr><th>logical bytes</th><td>45678</td></tr>\n"
        "</table>\n"
        "</body>\n</html>\n");
}

TEST(HtmlReport, LabelsAreEscapedInEveryTable)
{
    ASSERT_TRUE(init_tallies(1));
    std::string page = page_for({"<script>a&b\"'</script>.trc"});
    // The ampersands that the escaping itself puts in must not be escaped again, or this text
    // would not be found.
    const std::string escaped = "&lt;script&gt;a&amp;b&quot;&#39;&lt;/script&gt;.trc";
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    std::size_t count = 0;
    for (std::size_t at = page.find(escaped); at != std::string::npos; at = page.find(escaped, at + 1)) {
        ++count;
    }
    // Matrix header and row, Enquiry row.
    EXPECT_EQ(count, 3u);
}

TEST(HtmlReport, MatrixCellsShowCountersAbove2To32InFull)
{
    ASSERT_TRUE(init_tallies(1));
    // This is 4294967301; a counter cut to 32 bits on its way to the page would show 5. The second
    // check covers the row sums, which need the full width as well.
    const std::uint64_t big = (1ull << 32) + 5;
    trace_tallies.pair_matrix[0][0] = {big, big + 1};
    std::string page = page_for({"w"});
    EXPECT_NE(page.find("<td>djn.f:&nbsp;4294967301<br/>mov.i:&nbsp;4294967302</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>w</th><td>4294967301</td><td>4294967302</td></tr>"), std::string::npos);
}

TEST(HtmlReport, LargestCountersArePrintedWhole)
{
    ASSERT_TRUE(init_tallies(0));
    // The value is 2^64 - 1, so a signed format would print -1. The opcode table does not depend
    // on the warriors, so none are set up.
    trace_tallies.histogram[0] = ~0ull;
    std::string page = page_for({});
    EXPECT_NE(page.find("<tr><th>DAT</th><th>F</th><td>18446744073709551615</td></tr>"), std::string::npos);
}

}  // namespace
}  // namespace redtrace
