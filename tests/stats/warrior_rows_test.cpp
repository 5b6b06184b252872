// Rows are warriors: labelled by the files whose header carries their index.
#include "stats/warrior_rows.h"

#include <gtest/gtest.h>

#include "tests/stats/run_fixture.h"

namespace redtrace {
namespace {

// Each test builds a run with make_run, sets a few pair cells and instruction counts, and checks
// the rows make_warrior_rows derives from them. Row r stands for warrior index r, while files and
// paths stay in argument order, so the tests mix the two orders to catch a swap.
TEST(WarriorRows, LabelsFollowTheHeaderIndexNotTheArgumentPosition)
{
    trace_run run = test::make_run({2, 0, 1});
    run.files[0].instruction_count = 30;
    run.files[1].instruction_count = 10;
    run.files[2].instruction_count = 20;
    // Warrior 2 meets two peers, so its row adds both cells: 5 + 1 = 6 for djn_f and 7 + 0 = 7 for
    // mov_i.
    test::cell(run, 2, 0) = {5, 7};
    test::cell(run, 2, 2) = {1, 0};
    test::cell(run, 0, 1) = {0, 3};
    const char* paths[] = {"c.trc", "a.trc", "b.trc"};
    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    ASSERT_EQ(rows.size(), 3u);
    struct expected {
        const char* label;
        std::size_t file;
        std::uint64_t djn_f, mov_i, instructions;
    };
    const expected table[] = {{"a.trc", 1, 0, 3, 10}, {"b.trc", 2, 0, 0, 20}, {"c.trc", 0, 6, 7, 30}};
    for (std::uint32_t r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows[r].index, r);
        EXPECT_EQ(rows[r].label, table[r].label);
        EXPECT_EQ(rows[r].files, std::vector<std::size_t>{table[r].file});
        EXPECT_EQ(rows[r].djn_f, table[r].djn_f);
        EXPECT_EQ(rows[r].mov_i, table[r].mov_i);
        EXPECT_EQ(rows[r].instructions, table[r].instructions);
    }
}

TEST(WarriorRows, FilesOfOneWarriorAddIntoOneRowAndAnUncarriedIndexIsLabelledByNumber)
{
    // Three files give three rows even though only indices 0 and 2 occur; row 1 has no file and
    // must still appear, with zero instructions. Files 0 and 2 share row 0, which sums 4 + 6 = 10.
    trace_run run = test::make_run({0, 2, 0});
    run.files[0].instruction_count = 4;
    run.files[1].instruction_count = 1;
    run.files[2].instruction_count = 6;
    const char* paths[] = {"part1.trc", "other.trc", "part2.trc"};
    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "part1.trc + part2.trc");
    EXPECT_EQ(rows[0].files, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(rows[0].instructions, 10u);
    EXPECT_EQ(rows[1].label, "#1");
    EXPECT_TRUE(rows[1].files.empty());
    EXPECT_EQ(rows[1].instructions, 0u);
    EXPECT_EQ(rows[2].label, "other.trc");
}

TEST(WarriorRows, RowSumsKeepFull64BitCounts)
{
    trace_run run = test::make_run({0, 1});
    // Both sums land exactly on UINT64_MAX, the largest total that does not wrap; a narrower or
    // floating-point sum would miss it.
    test::cell(run, 1, 0) = {UINT64_MAX - 5, 1};
    test::cell(run, 1, 1) = {5, UINT64_MAX - 1};
    const char* paths[] = {"a", "b"};
    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    EXPECT_EQ(rows[1].djn_f, UINT64_MAX);
    EXPECT_EQ(rows[1].mov_i, UINT64_MAX);
}

TEST(WarriorRows, NoFilesNoRows)
{
    trace_run run = test::make_run({});
    EXPECT_TRUE(make_warrior_rows(run, {}).empty());
}

}  // namespace
}  // namespace redtrace
