// A battle run's results from its record: ranks, the score matrix and their outputs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "stats/html_page.h"
#include "stats/results_text.h"
#include "stats/run_results.h"
#include "stats/stats_csv.h"
#include "stats/stats_json.h"
#include "tests/stats/run_fixture.h"

namespace redtrace {
namespace {

// Builds battle records in memory and checks the ranks, score matrix and per-100-round lines
// worked out from them, then the text, CSV, JSON and HTML written from them. The records come from
// record_of, which creates warriors with zero totals through this function and adds the pairings
// to them, so totals and pairings agree. The CSV, JSON and HTML writers take the record by pointer
// after the trace run and its rows, which some tests leave empty. A win scores 3, a tie 1 and a
// loss nothing.
run_warrior warrior(std::string name, std::uint64_t wins, std::uint64_t losses, std::uint64_t ties)
{
    run_warrior w;
    w.name = std::move(name);
    // Built from w.name, as the parameter has been moved from by now.
    w.file = w.name + ".red";
    w.totals.wins = wins;
    w.totals.losses = losses;
    w.totals.ties = ties;
    w.totals.score = 3 * wins + ties;
    return w;
}

// Totals made from the pairings, as trace-battle makes them.
run_record record_of(std::vector<std::string> names, std::vector<run_pairing> pairings, std::uint32_t challengers = 0)
{
    run_record record;
    // With 0 every warrior is ranked. Otherwise the first `challengers` warriors are the
    // challengers and the rest their opponents, so the order of the names matters.
    record.challengers = challengers;
    for (std::string& name : names) {
        record.warriors.push_back(warrior(std::move(name), 0, 0, 0));
    }
    for (const run_pairing& p : pairings) {
        // The indices are not checked: p.a and p.b must be below the number of names.
        run_warrior& a = record.warriors[p.a];
        run_warrior& b = record.warriors[p.b];
        a.totals.wins += p.wins_a;
        // One side's wins are the other's losses: {0, 1, 6, 2, 2} adds 6/2/2 to warrior 0 and
        // 2/6/2 to warrior 1.
        a.totals.losses += p.wins_b;
        a.totals.ties += p.ties;
        b.totals.wins += p.wins_b;
        b.totals.losses += p.wins_a;
        b.totals.ties += p.ties;
    }
    // Worked out once all pairings are in, as a warrior can be in several.
    for (run_warrior& w : record.warriors) {
        w.totals.score = 3 * w.totals.wins + w.totals.ties;
    }
    record.pairings = std::move(pairings);
    return record;
}

// ranked holds warrior indices from first place to last; rank is indexed by warrior and holds its
// place from 1, or 0 for a benchmark's opponent. In the first case below, ranked {2, 1, 0} and
// rank {3, 2, 1} both put c first.
struct matrix_case {
    const char* what;
    run_record record;
    std::vector<std::uint32_t> ranked;
    std::vector<std::uint32_t> rank;
    std::vector<std::uint64_t> rounds;
    // n x n percentages by index, nullopt where the two did not meet.
    std::vector<std::optional<double>> percent;
};

TEST(RunResults, MatrixAndRanksByHand)
{
    const std::optional<double> none;
    // A cell is the row warrior's share of 3 points a round: a against b has 6 wins and 2 ties, 20
    // of 30, and b against a has 8 of 30. The two need not add up to 100%, because a tie hands out
    // 2 points, not 3.
    const std::vector<matrix_case> cases = {
        {"round robin of three, 10 rounds a pairing",
         // a-b: a wins 6, b 2, 2 ties; a-c: 0/10/0; b-c: 5/5/0.
         record_of({"a", "b", "c"}, {{0, 1, 6, 2, 2}, {0, 2, 0, 10, 0}, {1, 2, 5, 5, 0}}),
         // scores: a 18+2 = 20, b 6+2+15 = 23, c 30+15 = 45
         {2, 1, 0},
         {3, 2, 1},
         {20, 20, 20},
         {none, 100.0 * 20 / 30, 0.0,  //
          100.0 * 8 / 30, none, 50.0,  //
          100.0, 50.0, none}},
        {"benchmark: challengers 0 and 1 meet only opponents 2 and 3",
         record_of({"c0", "c1", "o2", "o3"}, {{0, 2, 4, 0, 0}, {0, 3, 0, 0, 4}, {1, 2, 2, 2, 0}, {1, 3, 0, 4, 0}}, 2),
         // scores: c0 12+4 = 16, c1 6, o2 0+6 = 6, o3 4+12 = 16; only the challengers are ranked,
         // the opponents follow by index
         {0, 1, 2, 3},
         {1, 2, 0, 0},
         {8, 8, 8, 8},
         {none, none, 100.0, 100.0 / 3,  //
          none, none, 50.0, 0.0,         //
          0.0, 50.0, none, none,         //
          100.0 / 3, 100.0, none, none}},
        {"two pairings of one pair add up",
         record_of({"x", "y"}, {{0, 1, 1, 0, 0}, {1, 0, 0, 1, 1}}),
         // x: 1 + 1 wins, 1 tie over 3 rounds = 7 of 9
         {0, 1},
         {1, 2},
         {3, 3},
         {none, 700.0 / 9, 100.0 / 9, none}},
        {"no pairings", record_of({"lone"}, {}), {0}, {1}, {0}, {none}},
    };
    for (const matrix_case& c : cases) {
        SCOPED_TRACE(c.what);
        const run_results results = make_run_results(c.record);
        const std::size_t n = c.record.warriors.size();
        ASSERT_EQ(results.warriors, n);
        EXPECT_EQ(results.ranked, c.ranked);
        EXPECT_EQ(results.rank, c.rank);
        EXPECT_EQ(results.rounds, c.rounds);
        ASSERT_EQ(results.matrix.size(), n * n);
        for (std::size_t k = 0; k < n * n; ++k) {
            SCOPED_TRACE("cell " + std::to_string(k / n) + "," + std::to_string(k % n));
            const std::optional<double> got = score_percent(results.matrix[k].score, results.matrix[k].rounds);
            // A mismatch ends the test here, before *c.percent[k] could be read from an empty
            // optional.
            ASSERT_EQ(got.has_value(), c.percent[k].has_value());
            if (got) {
                EXPECT_NEAR(*got, *c.percent[k], 1e-9);
            }
        }
        // A row's scores add up to the warrior's total.
        for (std::size_t r = 0; r < n; ++r) {
            std::uint64_t sum = 0;
            for (std::size_t col = 0; col < n; ++col) {
                sum += results.matrix[r * n + col].score;
            }
            EXPECT_EQ(sum, c.record.warriors[r].totals.score);
        }
    }
}

TEST(RunResults, BenchmarkRanksItsChallengersPerRoundAndGivesLinesPer100Rounds)
{
    // c1 played fewer rounds (as in a shard): its lower score is the better share, 9 in 3 rounds against 16 in 12.
    const run_record record =
        record_of({"c0", "c1", "o2", "o3"}, {{0, 2, 4, 0, 0}, {0, 3, 0, 0, 4}, {1, 2, 3, 0, 0}, {0, 2, 0, 4, 0}}, 2);
    const run_results results = make_run_results(record);
    EXPECT_TRUE(results.benchmark);
    // c0 has 16 of 36 possible points and c1 has 9 of 9, so c1 leads on share. The opponents
    // follow by index, outside the ranking.
    EXPECT_EQ(results.ranked, (std::vector<std::uint32_t>{1, 0, 2, 3}));
    EXPECT_EQ(results.rows, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(results.columns, (std::vector<std::uint32_t>{2, 3}));
    struct line_case {
        std::uint32_t row;
        std::uint32_t column;  // 4: the row's average
        per_100_rounds expected;
    };
    // The average is the mean of the opponents' lines, not of all rounds: c0 has 4 wins in 12
    // rounds, yet its average is (50 + 0) / 2 = 25. An opponent not met is left out, so c1
    // averages 100 wins and not 50.
    const line_case lines[] = {
        {0, 2, {50.0, 50.0, 0.0, 150.0}},  // 4 wins, then 4 losses
        {0, 3, {0.0, 0.0, 100.0, 100.0}},  //
        {0, 4, {25.0, 25.0, 50.0, 125.0}}, {1, 2, {100.0, 0.0, 0.0, 300.0}},
        {1, 3, {0.0, 0.0, 0.0, 0.0}},  // did not meet
        {1, 4, {100.0, 0.0, 0.0, 300.0}},
    };
    for (const line_case& c : lines) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        // Column 4 is one past the last warrior index, so it cannot clash with a real column; the
        // 4 in c.row * 4 is the number of warriors.
        const per_100_rounds got = c.column == 4 ? challenger_average(results, c.row)
                                                 : cell_per_100_rounds(results.matrix[c.row * 4 + c.column]);
        EXPECT_DOUBLE_EQ(got.wins, c.expected.wins);
        EXPECT_DOUBLE_EQ(got.losses, c.expected.losses);
        EXPECT_DOUBLE_EQ(got.ties, c.expected.ties);
        EXPECT_DOUBLE_EQ(got.score, c.expected.score);
    }
}

// Holds markup for HTML to escape, a comma and quotes for CSV, and an author that already contains
// an entity, which must be escaped again. The second warrior leads with 7 points of 12 against 4.
run_record hostile_record()
{
    run_record record = record_of({"</script><img src=x onerror=alert(1)>", "b,\"q\""}, {{0, 1, 1, 2, 1}});
    record.warriors[1].has_author = true;
    record.warriors[1].author = "<b>&amp;";
    return record;
}

TEST(ResultsText, TableInRankOrderAndMatrixWithDashes)
{
    run_record record = record_of({"alpha", "beta\tx", "gamma"}, {{0, 1, 3, 1, 0}, {0, 2, 0, 0, 4}});
    text_out out;
    write_results_text(out, record);
    // alpha scored 13 in 8 rounds, 13 / 24 = 54.2%. The matrix goes by rank, so gamma's column
    // comes before beta's, and a dash marks the diagonal as well as the pair that did not meet.
    // The tab is written as two visible characters, which keeps the columns aligned.
    EXPECT_EQ(out.buffer,
              "\nresults\n"
              "  rank  warrior  wins  losses  ties  score  % of max\n"
              "     1  alpha       3       1     4     13      54.2\n"
              "     2  gamma       0       0     4      4      33.3\n"
              "     3  beta\\tx     1       3     0      3      25.0\n"
              "\nscore matrix (% of 3 x the rounds between row and column; rows and columns by rank)\n"
              "                 1     2     3\n"
              "  1  alpha       -  33.3  75.0\n"
              "  2  gamma    33.3     -     -\n"
              "  3  beta\\tx  25.0     -     -\n");
}

TEST(ResultsCsv, ResultsAndMatrixTablesQuoteNames)
{
    run_record record = hostile_record();
    trace_run run = test::make_run({0, 1});
    // Left empty: both tables below are filled from the record.
    std::vector<warrior_row> rows;
    text_out results;
    write_stats_csv(results, csv_table::results, run, rows, &record);
    // Lines go by rank, a missing author is an empty field, and angle brackets alone bring no
    // quotes.
    EXPECT_EQ(results.buffer,
              "rank,warrior,author,wins,losses,ties,score,rounds,percent\r\n"
              "1,\"b,\"\"q\"\"\",<b>&amp;,2,1,1,7,4,58.3\r\n"
              "2,</script><img src=x onerror=alert(1)>,,1,2,1,4,4,33.3\r\n");
    text_out matrix;
    write_stats_csv(matrix, csv_table::matrix, run, rows, &record);
    // One line per ordered pair, by index and without a warrior against itself.
    EXPECT_EQ(matrix.buffer,
              "warrior,opponent,rounds,score,percent\r\n"
              "</script><img src=x onerror=alert(1)>,\"b,\"\"q\"\"\",4,4,33.3\r\n"
              "\"b,\"\"q\"\"\",</script><img src=x onerror=alert(1)>,4,7,58.3\r\n");
}

TEST(ResultsJson, ResultsMemberLastWithNullsWhereNoMeeting)
{
    // A round robin's record in which 1 and 2 never met.
    run_record record = record_of({"c0", "o1", "o2\""}, {{0, 1, 1, 0, 0}, {0, 2, 0, 1, 0}});
    record.warriors[2].has_author = true;
    record.warriors[2].author = "A";
    trace_run run = test::make_run({});
    text_out out;
    write_stats_json(out, run, {}, {}, &record);
    const std::string tail = out.buffer.substr(out.buffer.find("  \"logical_bytes\""));
    // Without challengers the rank goes by score, not share: c0 has 3 points in 2 rounds and o2
    // has 3 in 1, so both are rank 1, the lower index comes first in "ranked", and o1 is rank 3. A
    // null in "matrix" goes with a 0 in "matrix_rounds".
    EXPECT_EQ(
        tail,
        "  \"logical_bytes\": 0,\n"
        "  \"results\": {\n"
        "    \"run\": null,\n"
        "    \"warriors\": [\n"
        "      {\"name\": \"c0\", \"author\": null, \"file\": \"c0.red\", \"rank\": 1, \"wins\": 1, \"losses\": 1, "
        "\"ties\": 0, \"score\": 3, \"rounds\": 2, \"percent\": 50.0},\n"
        "      {\"name\": \"o1\", \"author\": null, \"file\": \"o1.red\", \"rank\": 3, \"wins\": 0, \"losses\": 1, "
        "\"ties\": 0, \"score\": 0, \"rounds\": 1, \"percent\": 0.0},\n"
        "      {\"name\": \"o2\\\"\", \"author\": \"A\", \"file\": \"o2\\\".red\", \"rank\": 1, \"wins\": 1, "
        "\"losses\": 0, \"ties\": 0, \"score\": 3, \"rounds\": 1, \"percent\": 100.0}\n"
        "    ],\n"
        "    \"ranked\": [0, 2, 1],\n"
        "    \"matrix\": [\n"
        "      [null,100.0,0.0],\n"
        "      [0.0,null,null],\n"
        "      [100.0,null,null]\n"
        "    ],\n"
        "    \"matrix_rounds\": [\n"
        "      [0,1,1],\n"
        "      [1,0,0],\n"
        "      [1,0,0]\n"
        "    ]\n"
        "  }\n"
        "}\n");
}

TEST(ResultsHtml, NamesAndAuthorsAreEscapedAndUnmetCellsGrey)
{
    run_record record = hostile_record();
    trace_run run = test::make_run({0, 1});
    std::vector<warrior_row> rows = make_warrior_rows(run, std::vector<const char*>{"x.trc", "y.trc"});
    text_out out;
    write_html_page(out, run, rows, &record);
    // These searches cover the whole page, so the page's own markup must not use these tags
    // either.
    EXPECT_EQ(out.buffer.find("<script"), std::string::npos);
    EXPECT_EQ(out.buffer.find("<img"), std::string::npos);
    EXPECT_EQ(out.buffer.find("<b>"), std::string::npos);
    EXPECT_NE(out.buffer.find("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // The author's &amp; is plain text here, so its ampersand is escaped once more.
    EXPECT_NE(out.buffer.find("&lt;b&gt;&amp;amp;"), std::string::npos);
    EXPECT_NE(out.buffer.find("id=\"results\""), std::string::npos);
    EXPECT_NE(out.buffer.find("id=\"score-matrix\""), std::string::npos);
    // Two cells against themselves did not meet, the other two did.
    std::size_t grey = 0;
    for (std::size_t at = out.buffer.find("class=\"cell cn\""); at != std::string::npos;
         at = out.buffer.find("class=\"cell cn\"", at + 1)) {
        ++grey;
    }
    EXPECT_EQ(grey, 2u);
    EXPECT_NE(out.buffer.find("score 7 in 4 rounds: 58.3%"), std::string::npos);
}

TEST(ResultsJson, BenchmarkRanksItsChallengersAndGivesItsTable)
{
    run_record record = record_of({"c0", "o1", "o2\""}, {{0, 1, 1, 0, 0}, {0, 2, 0, 1, 0}}, 1);
    record.warriors[2].has_author = true;
    record.warriors[2].author = "A";
    trace_run run = test::make_run({});
    text_out out;
    write_stats_json(out, run, {}, {}, &record);
    const std::string tail = out.buffer.substr(out.buffer.find("    \"ranked\""));
    // The pairings of the round-robin test above, now with c0 as the one challenger: "ranked"
    // leaves out the opponents, and the matrix shrinks to challenger rows by opponent columns. c0
    // won its round against o1 and lost the one against o2, hence an average score of (300 + 0) /
    // 2 = 150.
    EXPECT_EQ(
        tail,
        "    \"ranked\": [0],\n"
        "    \"benchmark\": {\n"
        "      \"challengers\": [0],\n"
        "      \"opponents\": [1, 2],\n"
        "      \"table\": [\n"
        "        [{\"opponent\": 1, \"rounds\": 1, \"wins\": 100.0, \"losses\": 0.0, \"ties\": 0.0, \"score\": 300.0}, "
        "{\"opponent\": 2, \"rounds\": 1, \"wins\": 0.0, \"losses\": 100.0, \"ties\": 0.0, \"score\": 0.0}]\n"
        "      ],\n"
        "      \"average\": [{\"challenger\": 0, \"wins\": 50.0, \"losses\": 50.0, \"ties\": 0.0, \"score\": 150.0}]\n"
        "    },\n"
        "    \"matrix\": [\n"
        "      [100.0,0.0]\n"
        "    ],\n"
        "    \"matrix_rounds\": [\n"
        "      [1,1]\n"
        "    ]\n"
        "  }\n"
        "}\n");
    // The rank 0 that run_results keeps for an opponent is written as null.
    EXPECT_NE(out.buffer.find("\"file\": \"o1.red\", \"rank\": null,"), std::string::npos);
}

}  // namespace
}  // namespace redtrace
