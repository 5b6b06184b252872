// The page's pictures: scales, colour classes, the heat-map grid and the bars in the SVG.
#include <gtest/gtest.h>

#include <numeric>

#include "stats/bar_chart.h"
#include "stats/color_scale.h"
#include "stats/heat_map.h"
#include "stats/html_page.h"
#include "stats/value_scale.h"
#include "tests/stats/run_fixture.h"

namespace redtrace {
namespace {

TEST(ValueScale, TurnsLogarithmicWhenTheCountsSpanThreeOrdersOfMagnitude)
{
    // Positions worked out by hand: value / top on a linear scale, log10(value) / log10(top) on a
    // logarithmic one.
    struct scale_case {
        std::uint64_t low, high;
        bool logarithmic;
        double top;
        double high_at;        // where `high` lies
        std::uint64_t middle;  // a count between
        double middle_at;      // where it lies
    };
    const scale_case cases[] = {
        {0, 0, false, 1, 0.0, 0, 0.0},
        {1, 999, false, 999, 1.0, 333, 1.0 / 3},
        {1, 1000, true, 1000, 1.0, 10, 1.0 / 3},
        {3, 2999, false, 2999, 1.0, 1000, 1000.0 / 2999},
        {3, 3000, true, 10000, 0.8692803136799157, 100, 0.5},               // log10(3000) / 4
        {1, UINT64_MAX, true, 1e20, 0.9632959861247399, 10000000000, 0.5},  // log10(2^64 - 1) / 20
    };
    for (const scale_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        value_scale scale = make_value_scale(c.low, c.high);
        EXPECT_EQ(scale.logarithmic, c.logarithmic);
        EXPECT_DOUBLE_EQ(scale.top, c.top);
        EXPECT_NEAR(scale_position(scale, c.high), c.high_at, 1e-12);
        EXPECT_NEAR(scale_position(scale, c.middle), c.middle_at, 1e-12);
        EXPECT_EQ(scale_position(scale, 0), 0.0);
        std::vector<std::uint64_t> ticks = scale_ticks(scale);
        ASSERT_FALSE(ticks.empty());
        EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
        EXPECT_LE(static_cast<double>(ticks.back()), scale.top * 1.000001);
        EXPECT_LE(ticks.size(), 21u);
    }
    value_scale log_scale = make_value_scale(1, 5000);
    EXPECT_DOUBLE_EQ(scale_position(log_scale, 100), 0.5);
    EXPECT_DOUBLE_EQ(scale_position(log_scale, 1), 0.0);
    value_scale linear = make_value_scale(1, 100);
    EXPECT_DOUBLE_EQ(scale_position(linear, 25), 0.25);
    EXPECT_DOUBLE_EQ(scale_position(linear, 50), 0.5);
    EXPECT_DOUBLE_EQ(scale_position(linear, 100), 1.0);
    EXPECT_DOUBLE_EQ(scale_position(linear, 200), 1.0);  // past the top stays at the end
    EXPECT_EQ(scale_ticks(log_scale), (std::vector<std::uint64_t>{1, 10, 100, 1000, 10000}));
    EXPECT_EQ(scale_ticks(make_value_scale(1, 100)), (std::vector<std::uint64_t>{0, 20, 40, 60, 80, 100}));
}

TEST(ValueScale, CompactCounts)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},         {999, "999"},      {1000, "1.0k"},      {12345, "12k"},
        {999999, "1.0M"}, {3400000, "3.4M"}, {UINT64_MAX, "18E"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(compact_count(value), text) << value;
    }
}

TEST(ColorScale, ClassesGrowWithTheCountAndTheirFloorsAgree)
{
    for (std::uint64_t high :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{37}, std::uint64_t{1000000}, UINT64_MAX}) {
        SCOPED_TRACE(high);
        EXPECT_EQ(color_class(high, high), COLOR_CLASSES - 1);
        unsigned previous = 0;
        for (std::uint64_t value = 1; value <= high && value < 5000; ++value) {
            unsigned klass = color_class(value, high);
            EXPECT_GE(klass, previous);
            previous = klass;
        }
        // The floor of a class is the smallest count of that class or above: a class no count
        // falls into shares the floor of the next one that holds counts.
        for (unsigned klass = color_class(1, high); klass <= COLOR_CLASSES - 1; ++klass) {
            SCOPED_TRACE(klass);
            std::uint64_t floor = color_class_floor(klass, high);
            EXPECT_GE(floor, 1u);
            EXPECT_GE(color_class(floor, high), klass);
            if (floor > 1) {
                EXPECT_LT(color_class(floor - 1, high), klass);
            }
        }
    }
    EXPECT_EQ(color_of_class(0), "#440154");
    EXPECT_EQ(color_of_class(COLOR_CLASSES - 1), "#fde725");
}

// Floors worked out by hand. With high 10 a count v has class round(23 * log10(v)): 2 is 6.92,
// so 7; 3 is 10.97, 11; 4 is 13.85, 14; 5 is 16.08, 16; 6 is 17.90, 18; 7 is 19.44, 19;
// 8 is 20.77, 21; 9 is 21.95, 22; 10 is 23. With high 2 the count 2 is class 23 and classes
// 1 to 22 hold no count; with high 1 every count is of the top class.
const std::vector<std::uint64_t> FLOORS_OF_HIGH_10 = {
    1,                     // class 0
    2,  2, 2, 2, 2, 2, 2,  // 1-7
    3,  3, 3, 3,           // 8-11
    4,  4, 4,              // 12-14
    5,  5,                 // 15-16
    6,  6,                 // 17-18
    7,                     // 19
    8,  8,                 // 20-21
    9,                     // 22
    10,                    // 23
};

TEST(ColorScale, FloorsOfHandWorkedScales)
{
    ASSERT_EQ(FLOORS_OF_HIGH_10.size(), COLOR_CLASSES);
    for (unsigned klass = 0; klass < COLOR_CLASSES; ++klass) {
        SCOPED_TRACE(klass);
        EXPECT_EQ(color_class_floor(klass, 10), FLOORS_OF_HIGH_10[klass]);
        EXPECT_EQ(color_class_floor(klass, 2), klass == 0 ? 1u : 2u);
        EXPECT_EQ(color_class_floor(klass, 1), 1u);
    }
    EXPECT_EQ(color_class(2, 10), 7u);
    EXPECT_EQ(color_class(3, 10), 11u);
    EXPECT_EQ(color_class(9, 10), 22u);
}

// The legend of a heat map whose largest cell is 10: one swatch per class, each titled with the
// class's floor.
TEST(HeatMap, LegendTitlesEachClassWithTheCountItStartsAt)
{
    trace_run run = test::make_run({0, 1});
    test::cell(run, 0, 1) = {10, 0};
    test::cell(run, 1, 0) = {3, 0};
    const char* paths[] = {"a.trc", "b.trc"};
    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    text_out out;
    write_heat_map(out, run, rows, &pair_cell::djn_f, "DJN.F", "heat");
    std::vector<std::uint64_t> titled;
    const std::string_view open = "<title>from ";
    for (std::size_t at = out.buffer.find(open); at != std::string::npos; at = out.buffer.find(open, at + 1)) {
        titled.push_back(std::stoull(out.buffer.substr(at + open.size())));
    }
    EXPECT_EQ(titled, FLOORS_OF_HIGH_10);
}

TEST(HeatMap, GridKeepsOneCellPerWarriorUpToTheLimitThenBinsIntoBlocks)
{
    struct grid_case {
        std::size_t warriors, bin, side;
    };
    const grid_case cases[] = {{0, 1, 0},
                               {4, 1, 4},
                               {HEAT_MAP_MAX_SIDE, 1, HEAT_MAP_MAX_SIDE},
                               {HEAT_MAP_MAX_SIDE + 1, 2, (HEAT_MAP_MAX_SIDE + 2) / 2},
                               {2000, 16, 125}};
    for (const grid_case& c : cases) {
        SCOPED_TRACE(c.warriors);
        heat_map_grid grid = make_heat_map_grid(c.warriors);
        EXPECT_EQ(grid.bin, c.bin);
        EXPECT_EQ(grid.side, c.side);
        EXPECT_LE(grid.side, HEAT_MAP_MAX_SIDE);
        EXPECT_GE(grid.cell, 1.0);
        EXPECT_LE(static_cast<double>(grid.side) * grid.cell, HEAT_MAP_AREA + HEAT_MAP_MAX_CELL);
        EXPECT_GE(grid.cell * static_cast<double>(grid.label_step), LABEL_PITCH);
    }
}

TEST(HeatMap, BinnedCellsSumTheirBlocks)
{
    std::size_t n = 3 * (2 * HEAT_MAP_MAX_SIDE / 3 + 1) + 1;  // bins of 3, the last one holding one warrior
    trace_run run;
    run.warrior_count = static_cast<std::uint32_t>(n);
    run.pair_matrix.assign(n * n, pair_cell{0, 0});
    for (std::size_t i = 0; i < n * n; ++i) {
        run.pair_matrix[i] = pair_cell{i % 5, 1};
    }
    heat_map_grid grid = make_heat_map_grid(n);
    ASSERT_EQ(grid.bin, 3u);
    std::vector<std::uint64_t> djn_f = heat_map_cells(run, grid, &pair_cell::djn_f);
    std::vector<std::uint64_t> mov_i = heat_map_cells(run, grid, &pair_cell::mov_i);
    std::uint64_t expected_djn_f = 0;
    for (const pair_cell& cell : run.pair_matrix) {
        expected_djn_f += cell.djn_f;
    }
    EXPECT_EQ(std::accumulate(djn_f.begin(), djn_f.end(), std::uint64_t{0}), expected_djn_f);
    EXPECT_EQ(mov_i[0], 9u);              // a whole 3 x 3 block
    EXPECT_EQ(mov_i.back(), 1u);          // the last warrior with itself, alone
    EXPECT_EQ(mov_i[grid.side - 1], 3u);  // rows 0-2 against the last column
}

TEST(HtmlPage, OneCellPerPairOneBarPerExecutedInstructionAndEscapedLabels)
{
    trace_run run = test::make_run({1, 0, 2});
    test::cell(run, 0, 1) = {4, 0};
    test::cell(run, 2, 2) = {0, 9};
    run.histogram[exec_code(2, 6)] = 9;
    run.histogram[exec_code(3, 0)] = 4;
    run.histogram[exec_code(0, 0)] = 1;
    run.histogram[exec_code(0, 7)] = 2;  // no name
    run.instruction_count = 16;
    const char* paths[] = {"</title><script>alert(1)</script>", "a&b.trc", "q\"'.trc"};
    std::vector<warrior_row> rows = make_warrior_rows(run, paths);
    text_out out;
    write_html_page(out, run, rows);
    const std::string& page = out.buffer;
    EXPECT_EQ(test::count_of(page, "<rect class=\"cell "), 2u * 9u);
    EXPECT_EQ(test::count_of(page, "<rect class=\"cell cz\""), 2u * 8u);
    // Opcode bars: four codes, and the per-warrior strips: three of three warriors.
    EXPECT_EQ(test::count_of(page, "<rect class=\"bar\""), 4u + 3u * 3u);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("a&b"), std::string::npos);
    EXPECT_EQ(page.find("q\"'"), std::string::npos);
    EXPECT_NE(
        page.find("a&amp;b.trc \xE2\x86\x92 &lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;\nDJN.F: 4\nMOV.I: 0"),
        std::string::npos);
    EXPECT_NE(page.find("q&quot;&#39;.trc \xE2\x86\x92 q&quot;&#39;.trc\nDJN.F: 0\nMOV.I: 9"), std::string::npos);
    EXPECT_NE(page.find("<title>MOV.I: 9 (56.25%)</title>"), std::string::npos);
    EXPECT_NE(page.find("<title>unnamed: 2 (12.50%)</title>"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);

    // The opcode counts 9, 4, 2 and 1 span less than LOG_SCALE_SPAN: a linear axis up to 9 on
    // which a bar is count / 9 of the 560 pixels of the longest.
    const auto opcode_bar_width = [&](const std::string& title) {
        std::size_t at = page.find("<g><title>" + title + "</title>");
        std::size_t rect = page.find("<rect class=\"bar\"", at);
        std::size_t width = page.find(" width=\"", rect);
        if (at == std::string::npos || rect == std::string::npos || width == std::string::npos) {
            return std::string("no bar for " + title);
        }
        width += 8;
        return page.substr(width, page.find('"', width) - width);
    };
    EXPECT_EQ(opcode_bar_width("MOV.I: 9 (56.25%)"), "560");
    EXPECT_EQ(opcode_bar_width("DJN.F: 4 (25.00%)"), "248.89");
    EXPECT_EQ(opcode_bar_width("unnamed: 2 (12.50%)"), "124.44");
    EXPECT_EQ(opcode_bar_width("DAT.F: 1 (6.25%)"), "62.22");
    // Per warrior, the DJN.F strip has one non-zero column, 4: the full 90 pixels of the strip.
    std::size_t title = page.find(": DJN.F 4</title>");
    ASSERT_NE(title, std::string::npos);
    std::string column = page.substr(page.rfind("<rect", title), title - page.rfind("<rect", title));
    EXPECT_NE(column.find(" height=\"90\""), std::string::npos) << column;
}

TEST(HtmlPage, HundredsOfWarriorsStayOnePictureWithThinnedLabels)
{
    for (std::size_t n : {std::size_t{300}, std::size_t{2000}}) {
        SCOPED_TRACE(n);
        trace_run run;
        run.warrior_count = static_cast<std::uint32_t>(n);
        run.pair_matrix.assign(n * n, pair_cell{1, 2});
        std::vector<std::string> names;
        std::vector<const char*> paths;
        for (std::size_t i = 0; i < n; ++i) {
            run.files.push_back(trace_file_summary{static_cast<std::uint32_t>(i), i});
            names.push_back("warrior-" + std::to_string(i) + ".trc");
        }
        for (const std::string& name : names) {
            paths.push_back(name.c_str());
        }
        std::vector<warrior_row> rows = make_warrior_rows(run, paths);
        text_out out;
        write_heat_map(out, run, rows, &pair_cell::djn_f, "DJN.F", "heat");
        heat_map_grid grid = make_heat_map_grid(n);
        EXPECT_EQ(test::count_of(out.buffer, "<rect class=\"cell "), grid.side * grid.side);
        std::size_t labels = test::count_of(out.buffer, "class=\"row-label\"");
        EXPECT_EQ(labels, (grid.side + grid.label_step - 1) / grid.label_step);
        EXPECT_LT(labels, n);
        // Every binned cell holds bin x bin pairs (fewer at the edge).
        EXPECT_NE(out.buffer.find("DJN.F: " + std::to_string(grid.bin * grid.bin) + "\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace redtrace
