// Bar charts of a run in SVG.
#include "stats/bar_chart.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/html_text.h"
#include "common/utf8_text.h"
#include "stats/opcode_counts.h"
#include "stats/svg_markup.h"
#include "stats/value_scale.h"

namespace redtrace {

namespace {

constexpr double BAR_LENGTH = 560.0;   // pixels of the longest bar
constexpr double BAR_PITCH = 16.0;     // pixels from one opcode bar to the next
constexpr double NAME_SPACE = 70.0;    // room for the instruction names
constexpr double AXIS_SPACE = 24.0;    // room for the axis labels
constexpr double STRIP_WIDTH = 900.0;  // pixels of the per-warrior strips
constexpr double STRIP_HEIGHT = 90.0;
constexpr double STRIP_GAP = 30.0;
// The room to the left holds the tick labels of the vertical axes, which end 4 pixels before this
// edge.
constexpr double STRIP_LEFT = 110.0;
// Height below the last strip for the slanted warrior names.
constexpr double WARRIOR_LABEL_SPACE = 130.0;
// The least distance between two warrior labels; when columns are narrower, labels are left out.
constexpr double LABEL_PITCH_PIXELS = 12.0;
constexpr std::size_t LABEL_CHARACTERS = 20;

// A run with no instructions gives 0 percent instead of a division by zero; 1 of 8 gives 12.50%.
std::string share_text(std::uint64_t count, std::uint64_t total)
{
    text_out text;
    text_put_fixed(text, total == 0 ? 0.0 : 100.0 * static_cast<double>(count) / static_cast<double>(total), 2);
    text_put(text, '%');
    return text.buffer;
}

// Grid lines and tick labels of a horizontal axis from x0 over `length` pixels.
void put_horizontal_axis(text_out& out, const value_scale& scale, double x0, double length, double y0, double y1)
{
    text_put(out, "<g class=\"axis\">");
    for (std::uint64_t tick : scale_ticks(scale)) {
        // The scale gives a tick's place as a fraction of the axis: 0.5 on an axis of 560 pixels
        // starting at 70 lands at x = 350. The bars use the same function, so they line up with
        // the grid.
        double x = x0 + scale_position(scale, tick) * length;
        text_put(out, "<line");
        svg_put_attribute(out, "x1", x);
        svg_put_attribute(out, "x2", x);
        svg_put_attribute(out, "y1", y0);
        svg_put_attribute(out, "y2", y1);
        text_put(out, "/><text text-anchor=\"middle\"");
        svg_put_attribute(out, "x", x);
        svg_put_attribute(out, "y", y0 - 6);
        text_put(out, '>');
        text_put(out, compact_count(tick));
        text_put(out, "</text>");
    }
    text_put(out, "</g>\n");
}

// Grid lines and tick labels of a vertical axis: value 0 at `bottom`, top at bottom - height.
void put_vertical_axis(text_out& out, const value_scale& scale, double x0, double x1, double bottom, double height)
{
    text_put(out, "<g class=\"axis\">");
    for (std::uint64_t tick : scale_ticks(scale)) {
        // SVG's y grows downwards, so larger values are subtracted from the bottom: with bottom
        // 120 and height 90, a position of 1 gives y = 30.
        double y = bottom - scale_position(scale, tick) * height;
        text_put(out, "<line");
        svg_put_attribute(out, "x1", x0);
        svg_put_attribute(out, "x2", x1);
        svg_put_attribute(out, "y1", y);
        svg_put_attribute(out, "y2", y);
        text_put(out, "/><text text-anchor=\"end\" dominant-baseline=\"middle\"");
        svg_put_attribute(out, "x", x0 - 4);
        svg_put_attribute(out, "y", y);
        text_put(out, '>');
        text_put(out, compact_count(tick));
        text_put(out, "</text>");
    }
    text_put(out, "</g>\n");
}

// Gives the scale the smallest value above zero and the largest: 0, 5 and 200 make 5 and 200.
// Zeros are kept out of the low end because a logarithm has no value at 0. Since they are skipped,
// low == 0 can stand for "none seen yet"; an empty or all-zero list passes 0 and 0.
template <typename Values>
value_scale scale_of(const Values& values)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::uint64_t value : values) {
        if (value != 0 && (low == 0 || value < low)) {
            low = value;
        }
        high = std::max(high, value);
    }
    return make_value_scale(low, high);
}

}  // namespace

// Gathers names and counts into one list first, since the scale and the figure's height depend on
// all the bars, then draws one row for each. Bar lengths follow the scale, which may be
// logarithmic, so they are not proportional to the shares; that is why count and percentage are
// written out beside each bar.
void write_opcode_bars(text_out& out, const trace_run& run)
{
    std::vector<std::pair<std::string, std::uint64_t>> bars;
    for (opcode_count& entry : named_opcode_counts(run)) {
        bars.emplace_back(std::move(entry.name), entry.count);
    }
    // Instructions without a name get one bar of their own at the end, and none when there are
    // none.
    if (std::uint64_t unnamed = unnamed_count(run); unnamed != 0) {
        bars.emplace_back("unnamed", unnamed);
    }
    std::vector<std::uint64_t> counts;
    for (const auto& bar : bars) {
        counts.push_back(bar.second);
    }
    value_scale scale = scale_of(counts);

    double top = AXIS_SPACE;
    // At least one row is kept so that the message for an empty run has room: no bars give 24 + 16
    // + 8 = 48 pixels, three bars 80.
    double height = top + std::max<double>(1, static_cast<double>(bars.size())) * BAR_PITCH + 8;
    // The last 150 pixels hold the count and share written after the longest bar.
    double width = NAME_SPACE + BAR_LENGTH + 150;
    text_put(out, "<figure>\n<figcaption>Executed instructions by opcode and modifier");
    text_put(out, scale.logarithmic ? " (log scale)" : "");
    text_put(out, "</figcaption>\n");
    svg_put_open(out, "chart", "opcode-bars", width, height, " font-size=\"11\"");
    if (!bars.empty()) {
        put_horizontal_axis(out, scale, NAME_SPACE, BAR_LENGTH, top, height - 4);
    } else {
        text_put(out, "<text");
        svg_put_attribute(out, "x", NAME_SPACE + 4);
        svg_put_attribute(out, "y", top + 12);
        text_put(out, ">no instructions were executed</text>\n");
    }
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& [name, count] = bars[i];
        double y = top + static_cast<double>(i) * BAR_PITCH;
        // At least one pixel, so an opcode with a tiny count beside a huge one can still be seen
        // and pointed at.
        double length = std::max(1.0, scale_position(scale, count) * BAR_LENGTH);
        text_put(out, "<g><title>");
        text_put(out, name);
        text_put(out, ": ");
        text_put_decimal(out, count);
        text_put(out, " (");
        text_put(out, share_text(count, run.instruction_count));
        text_put(out, ")</title><text class=\"name\" text-anchor=\"end\" dominant-baseline=\"middle\"");
        svg_put_attribute(out, "x", NAME_SPACE - 6);
        svg_put_attribute(out, "y", y + BAR_PITCH / 2);
        text_put(out, '>');
        text_put(out, name);
        text_put(out, "</text><rect class=\"bar\"");
        svg_put_attribute(out, "x", NAME_SPACE);
        // The bar is 4 pixels lower than its row and starts 2 below the row's top, so it shares
        // its middle with both texts. For i = 2 the row starts at 56, the bar covers 58 to 70 and
        // the texts are centred on 64.
        svg_put_attribute(out, "y", y + 2);
        svg_put_attribute(out, "width", length);
        svg_put_attribute(out, "height", BAR_PITCH - 4);
        text_put(out, "/><text class=\"value\" dominant-baseline=\"middle\"");
        svg_put_attribute(out, "x", NAME_SPACE + length + 4);
        svg_put_attribute(out, "y", y + BAR_PITCH / 2);
        text_put(out, '>');
        text_put_decimal(out, count);
        text_put(out, " (");
        text_put(out, share_text(count, run.instruction_count));
        text_put(out, ")</text></g>\n");
    }
    text_put(out, "</svg>\n</figure>\n");
}

// Draws three strips one above the other with the same columns, so a warrior's bars stand in line
// and one row of labels at the bottom serves them all. Each strip has a scale of its own, so
// heights compare between warriors within a strip, not from strip to strip.
void write_warrior_bars(text_out& out, const std::vector<warrior_row>& rows)
{
    struct strip {
        std::string_view name;
        // A pointer to the member of warrior_row that the strip shows, which lets one loop draw
        // all three.
        std::uint64_t warrior_row::*value;
    };
    const strip strips[] = {
        {"instructions", &warrior_row::instructions},
        {"DJN.F", &warrior_row::djn_f},
        {"MOV.I", &warrior_row::mov_i},
    };
    std::size_t n = rows.size();
    // With no rows the full width stands in, which avoids dividing by zero here and in label_step;
    // the strips then show axes and no bars.
    double column = n == 0 ? STRIP_WIDTH : STRIP_WIDTH / static_cast<double>(n);
    // A fifth of the column, at most 4 pixels: 100 warriors have columns of 9 and gaps of 1.8.
    // Columns under 4 pixels give up the gap to keep their bars visible.
    double gap = column >= 4 ? std::min(column * 0.2, 4.0) : 0;
    // Rounded up so that labels stay at least 12 pixels apart: 300 warriors have columns of 3
    // pixels, so every fourth is labelled. The result is at least 1, without which the label loop
    // would not advance.
    auto label_step = static_cast<std::size_t>(std::ceil(LABEL_PITCH_PIXELS / column));
    // The 3 here and in the loop below is the number of entries in strips; a new strip needs both
    // changed.
    double strips_bottom = 3 * (STRIP_HEIGHT + STRIP_GAP);
    double width = STRIP_LEFT + STRIP_WIDTH + 20;
    double height = strips_bottom + WARRIOR_LABEL_SPACE;

    text_put(out, "<figure>\n<figcaption>Per warrior: executed instructions, DJN.F and MOV.I</figcaption>\n");
    svg_put_open(out, "chart", "warrior-bars", width, height, " font-size=\"11\"");
    for (std::size_t s = 0; s < 3; ++s) {
        std::vector<std::uint64_t> values;
        for (const warrior_row& row : rows) {
            values.push_back(row.*strips[s].value);
        }
        value_scale scale = scale_of(values);
        // The gap comes before the strip because the strip's name is written in it. The bottoms
        // are 120, 240 and 360, the last being strips_bottom.
        double bottom = static_cast<double>(s) * (STRIP_HEIGHT + STRIP_GAP) + STRIP_GAP + STRIP_HEIGHT;
        text_put(out, "<g class=\"strip\"><text class=\"strip-name\"");
        svg_put_attribute(out, "x", STRIP_LEFT);
        svg_put_attribute(out, "y", bottom - STRIP_HEIGHT - 8);
        text_put(out, '>');
        text_put(out, strips[s].name);
        text_put(out, scale.logarithmic ? " (log scale)" : "");
        text_put(out, "</text>\n");
        put_vertical_axis(out, scale, STRIP_LEFT, STRIP_LEFT + STRIP_WIDTH, bottom, STRIP_HEIGHT);
        for (std::size_t r = 0; r < n; ++r) {
            std::uint64_t value = values[r];
            // Zero draws nothing while any other value gets at least one pixel, so the two can be
            // told apart.
            double length = value == 0 ? 0 : std::max(1.0, scale_position(scale, value) * STRIP_HEIGHT);
            text_put(out, "<rect class=\"bar\"");
            svg_put_attribute(out, "x", STRIP_LEFT + static_cast<double>(r) * column + gap / 2);
            svg_put_attribute(out, "y", bottom - length);
            // With thousands of warriors a column can be thinner than half a pixel; the bars then
            // overlap their neighbours instead of fading away.
            svg_put_attribute(out, "width", std::max(column - gap, 0.5));
            svg_put_attribute(out, "height", length);
            text_put(out, "><title>");
            html_put_text(out.buffer, rows[r].label);
            text_put(out, ": ");
            text_put(out, strips[s].name);
            text_put(out, ' ');
            text_put_decimal(out, value);
            text_put(out, "</title></rect>");
        }
        text_put(out, "\n</g>\n");
    }
    text_put(out, "<g class=\"labels\">\n");
    for (std::size_t r = 0; r < n; r += label_step) {
        // The middle of the warrior's column. The text is anchored at its end and turned by -60
        // degrees, so a name rises from the lower left and ends under its bars.
        double x = STRIP_LEFT + (static_cast<double>(r) + 0.5) * column;
        text_put(out, "<text text-anchor=\"end\" dominant-baseline=\"middle\" transform=\"translate(");
        svg_put_number(out, x);
        text_put(out, ',');
        svg_put_number(out, strips_bottom + 6);
        text_put(out, ") rotate(-60)\"><title>");
        // The tooltip carries the whole label, since the visible text below may be shortened.
        html_put_text(out.buffer, rows[r].label);
        text_put(out, "</title>");
        // The label is made valid UTF-8 before it is shortened, so the cut works on well-formed
        // text. The bytes at the end are the UTF-8 ellipsis.
        html_put_text(out.buffer, shorten_text_keep_end(valid_utf8(rows[r].label), LABEL_CHARACTERS, "\xE2\x80\xA6"));
        text_put(out, "</text>\n");
    }
    text_put(out, "</g>\n</svg>\n</figure>\n");
}

}  // namespace redtrace
