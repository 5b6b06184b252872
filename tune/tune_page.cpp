// The tuning run's page: one chart chosen by the number of constants, and the best variants.
#include "tune/tune_page.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "common/html_text.h"

namespace redtrace {

namespace {

// Builds the page as one growing HTML string: format_tune_page writes the head and the run's
// parameters, picks a chart by the number of constants and ends with the text table from
// format_top_variants. The helpers append to the same `out`, so the order of the calls is the
// order on the page and, within an SVG, the order of painting. Scores share one scale that ends at
// this constant and are clamped to it before they become a height, a colour or a bar. Names and
// titles go through html_put_text, while coordinates go through put.
constexpr double TOP_SCORE = 300.0;  // every round won

// Each conversion in `format` must take a double, since four doubles are passed whatever it says;
// those it does not use are ignored. The result is cut at 255 characters, so text of unknown
// length is appended to `out` directly instead.
void put(std::string& out, const char* format, double a, double b = 0, double c = 0, double d = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    out += text;
}

// White for 0 to dark blue for every round won.
std::string score_colour(double score)
{
    // The clamp keeps each colour part within two hex digits. A score of 150 gives t = 0.5 and the
    // parts 142, 162 and 207, so #8ea2cf; 300 gives #1e46a0.
    const double t = std::clamp(score / TOP_SCORE, 0.0, 1.0);
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(255 - 225 * t), static_cast<int>(255 - 185 * t),
                  static_cast<int>(255 - 95 * t));
    return text;
}

// Only `text` is escaped; `anchor` goes into the attribute as it stands, so pass one of SVG's
// fixed words. `y` is the baseline of the text, not its top.
void put_label(std::string& out, double x, double y, const std::string& text, const char* anchor)
{
    put(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"", x, y);
    out += anchor;
    out += "\">";
    html_put_text(out, text);
    out += "</text>\n";
}

// Score over the values of the one constant: the points, a line through them and the band of one
// standard error on either side.
void put_line_chart(std::string& out, const tune_setup& setup, const tune_results& results)
{
    // The map puts the points in order of value, so the line runs left to right whatever order the
    // variants were played in. It holds pointers into results.variants, which must stay unchanged
    // while the chart is drawn.
    std::map<std::int64_t, const variant_result*> by_value;
    for (const variant_result& r : results.variants) {
        if (r.assembled) {
            by_value[r.values[0]] = &r;
        }
    }
    // The axis limits below read the first and last entry, which an empty map does not have.
    if (by_value.empty()) {
        out += "<p>No variant assembled.</p>\n";
        return;
    }
    // The plot area ends at x = 620 and y = 275; the 45 units beneath it hold the value labels and
    // the constant's name.
    constexpr double W = 640, H = 320, L = 50, T = 15, PW = 570, PH = 260;
    const double low = static_cast<double>(by_value.begin()->first);
    const double high = static_cast<double>(by_value.rbegin()->first);
    auto x_of = [&](std::int64_t v) {
        // With a single value the range is zero, so the point goes in the middle, at 335, instead
        // of dividing by zero. With values 10 to 20, 15 lands there as well: 50 + 570 * 5 / 10.
        return high == low ? L + PW / 2 : L + PW * (static_cast<double>(v) - low) / (high - low);
    };
    // SVG's y grows downwards, hence the 1 - ...: 300 maps to 15, 150 to 145 and 0 to 275. The
    // clamp keeps a band that reaches past 0 or 300 inside the frame.
    auto y_of = [&](double s) { return T + PH * (1 - std::clamp(s, 0.0, TOP_SCORE) / TOP_SCORE); };
    put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" role=\"img\">\n", W, H);
    put(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.0f\" height=\"%.0f\" fill=\"none\" stroke=\"#888\"/>\n", L, T, PW,
        PH);
    for (double s : {0.0, 100.0, 200.0, 300.0}) {
        put_label(out, L - 4, y_of(s) + 4, std::to_string(static_cast<int>(s)), "end");
    }
    std::string band_top;
    std::string band_bottom;
    std::string line;
    for (const auto& [value, r] : by_value) {
        char point[64];
        const double score = variant_score(*r);
        const double error = variant_standard_error(*r);
        std::snprintf(point, sizeof point, "%.1f,%.1f ", x_of(value), y_of(score + error));
        band_top += point;
        std::snprintf(point, sizeof point, "%.1f,%.1f ", x_of(value), y_of(score - error));
        // The lower edge is built backwards, so that top and bottom joined go once around the
        // band: for values 1, 2, 3 the corners run 1, 2, 3, 3, 2, 1. Appending here would make the
        // polygon cross itself.
        band_bottom.insert(0, point);
        std::snprintf(point, sizeof point, "%.1f,%.1f ", x_of(value), y_of(score));
        line += point;
    }
    // The band comes first because later SVG elements are painted over earlier ones; after the
    // line it would hide it.
    out += "<polygon class=\"band\" fill=\"#c6dbef\" points=\"" + band_top + band_bottom + "\"/>\n";
    out += "<polyline fill=\"none\" stroke=\"#08519c\" points=\"" + line + "\"/>\n";
    for (const auto& [value, r] : by_value) {
        put(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#08519c\"><title>", x_of(value),
            y_of(variant_score(*r)));
        html_put_text(out, setup.constants[0].name + "=" + std::to_string(value) + ": " +
                               format_score(variant_score(*r)) + " +- " + format_score(variant_standard_error(*r)));
        out += "</title></circle>\n";
    }
    put_label(out, L, T + PH + 16, std::to_string(by_value.begin()->first), "start");
    put_label(out, L + PW, T + PH + 16, std::to_string(by_value.rbegin()->first), "end");
    put_label(out, L + PW / 2, T + PH + 34, setup.constants[0].name, "middle");
    out += "</svg>\n";
}

// The score of each pair of values as a cell's colour; cells never played stay grey.
void put_heat_map(std::string& out, const tune_setup& setup, const tune_results& results)
{
    // Each map turns a value into its column or row number. Cells are spaced by rank, not by
    // distance: the values 5, 10 and 40 take columns 0, 1 and 2.
    std::map<std::int64_t, std::size_t> xs;
    std::map<std::int64_t, std::size_t> ys;
    for (const variant_result& r : results.variants) {
        xs[r.values[0]] = 0;
        ys[r.values[1]] = 0;
    }
    // Numbering waits until all values are in, because a smaller value found later would shift
    // those after it.
    std::size_t k = 0;
    for (auto& [value, at] : xs) {
        at = k++;
    }
    k = 0;
    for (auto& [value, at] : ys) {
        at = k++;
    }
    // The longer axis is fitted into 560 units within limits: 20 values give cells of 28, 10
    // values stop at 40, and 400 values get 2 each, which makes the map 800 wide.
    const double cell = std::clamp(560.0 / static_cast<double>(std::max(xs.size(), ys.size())), 2.0, 40.0);
    constexpr double L = 60, T = 10;
    const double width = L + cell * static_cast<double>(xs.size()) + 10;
    const double height = T + cell * static_cast<double>(ys.size()) + 40;
    put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" role=\"img\">\n", width, height);
    // This grey ground is painted before the cells, so a pair without a variant needs no element
    // of its own.
    put(out, "<rect x=\"%.0f\" y=\"%.0f\" width=\"%.1f\" height=\"%.1f\" fill=\"#ddd\"/>\n", L, T,
        cell * static_cast<double>(xs.size()), cell * static_cast<double>(ys.size()));
    for (const variant_result& r : results.variants) {
        const double x = L + cell * static_cast<double>(xs[r.values[0]]);
        // Rows are flipped to put the smallest value at the bottom: with three rows of 40, row 0
        // starts at y = 90 and row 2 at 10. The lookups find existing keys, since the first loop
        // entered each variant's values.
        const double y = T + cell * static_cast<double>(ys.size() - 1 - ys[r.values[1]]);
        put(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"", x, y, cell, cell);
        // A variant that did not assemble has no score to show, and its own colour keeps it apart
        // from a white cell that scored 0.
        out += r.assembled ? score_colour(variant_score(r)) : std::string("#f4a582");
        out += "\"><title>";
        std::string title = setup.constants[0].name + "=" + std::to_string(r.values[0]) + " " +
                            setup.constants[1].name + "=" + std::to_string(r.values[1]) + ": ";
        title += r.assembled ? format_score(variant_score(r)) + " +- " + format_score(variant_standard_error(r))
                             : "did not assemble";
        html_put_text(out, title);
        out += "</title></rect>\n";
    }
    put_label(out, L, T + cell * static_cast<double>(ys.size()) + 14, std::to_string(xs.begin()->first), "start");
    put_label(out, L + cell * static_cast<double>(xs.size()), T + cell * static_cast<double>(ys.size()) + 14,
              std::to_string(xs.rbegin()->first), "end");
    put_label(out, L + cell * static_cast<double>(xs.size()) / 2, T + cell * static_cast<double>(ys.size()) + 30,
              setup.constants[0].name, "middle");
    put_label(out, L - 4, T + cell * static_cast<double>(ys.size()), std::to_string(ys.begin()->first), "end");
    put_label(out, L - 4, T + 10, std::to_string(ys.rbegin()->first), "end");
    put_label(out, L - 4, T + cell * static_cast<double>(ys.size()) / 2, setup.constants[1].name, "end");
    out +=
        "</svg>\n<p>Darker is better: white scores 0, the darkest 300. Orange: did not assemble; grey: not "
        "played.</p>\n";
}

// Each constant's values with the best score any variant made with that value.
void put_constant_tables(std::string& out, const tune_setup& setup, const tune_results& results)
{
    for (std::size_t c = 0; c < setup.constants.size(); ++c) {
        std::map<std::int64_t, double> best;
        for (const variant_result& r : results.variants) {
            if (r.assembled) {
                // emplace leaves an existing entry alone, so the first score seen for a value is
                // stored and later ones can only raise it: 120 and then 180 leave 180. A value
                // with no assembled variant gets no row.
                auto [at, added] = best.emplace(r.values[c], variant_score(r));
                if (!added) {
                    at->second = std::max(at->second, variant_score(r));
                }
            }
        }
        out += "<h3>";
        html_put_text(out, setup.constants[c].name);
        out += ": the best score at each value</h3>\n<table>\n<tr><th>value</th><th>best score</th><th></th></tr>\n";
        for (const auto& [value, score] : best) {
            out += "<tr><td>" + std::to_string(value) + "</td><td>" + format_score(score) + "</td><td>";
            // The bar is 200 units long for a full score, so 150 draws 100.
            put(out, "<svg width=\"%.0f\" height=\"10\"><rect width=\"%.1f\" height=\"10\" fill=\"#08519c\"/></svg>",
                200, 200 * std::clamp(score / TOP_SCORE, 0.0, 1.0));
            out += "</td></tr>\n";
        }
        out += "</table>\n";
    }
}

}  // namespace

// `ranked` matters only to the table at the end; the charts go through results.variants themselves
// and do not depend on its order.
std::string format_tune_page(const tune_setup& setup, std::span<const std::string> opponent_names,
                             const tune_results& results, std::span<const std::size_t> ranked)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>warrior-tune: ";
    html_put_text(out, setup.file_name);
    out +=
        "</title>\n<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
        "td,th{padding:2px 8px;text-align:right}th{border-bottom:1px solid #888}</style>\n</head>\n<body>\n<h1>";
    html_put_text(out, setup.file_name);
    out += "</h1>\n<p>";
    const battle_parameters& p = setup.parameters;
    html_put_text(out, std::to_string(results.variants.size()) + " variants, each against " +
                           std::to_string(opponent_names.size()) + " opponents, " + std::to_string(p.rounds) +
                           " rounds a pairing; core size " + std::to_string(p.core_size) + ", cycles " +
                           std::to_string(p.cycles) + ", max processes " + std::to_string(p.max_processes) +
                           ", max length " + std::to_string(p.max_length) + ", min distance " +
                           std::to_string(p.min_distance) + ". Opponents:");
    for (std::size_t k = 0; k < opponent_names.size(); ++k) {
        out += k == 0 ? " " : ", ";
        html_put_text(out, opponent_names[k]);
    }
    out += ".</p>\n";
    // The branch must match what the charts index: the line chart reads values[0], the heat map
    // values[0] and values[1]. Any other count goes to the tables, which loop over the constants
    // and write nothing when there are none.
    if (setup.constants.size() == 1) {
        out += "<h2>Score over the values (band: one standard error)</h2>\n";
        put_line_chart(out, setup, results);
    } else if (setup.constants.size() == 2) {
        out += "<h2>Score over the values</h2>\n";
        put_heat_map(out, setup, results);
    } else {
        put_constant_tables(out, setup, results);
    }
    out += "<h2>The best variants</h2>\n<pre>";
    // The table's columns are lined up with spaces, which <pre> keeps; it is still escaped,
    // because it contains the constants' names.
    html_put_text(out, format_top_variants(setup, results, ranked, 10));
    out += "</pre>\n</body>\n</html>\n";
    return out;
}

}  // namespace redtrace
