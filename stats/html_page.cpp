// The tallies of a run as one self-contained HTML page of pictures.
#include "stats/html_page.h"

#include "stats/bar_chart.h"
#include "stats/color_scale.h"
#include "stats/heat_map.h"
#include "stats/listings.h"
#include "stats/results_html.h"

namespace redtrace {

namespace {

// Assembles the page in one forward pass: the style sheet, then the sections in the order a reader
// sees them. write_html_page writes the totals through put_totals and leaves the tables, charts
// and listings to their own writers, which append to the same text_out. A record adds the results
// before the totals and the listings after the charts; losses add a section between results and
// totals. The rules here select classes that the heat map puts on its elements, such as outlined
// and cell, so both sides must change together.
constexpr std::string_view STYLE =
    "body{font-family:system-ui,sans-serif;margin:24px;color:#222;background:#fff}\n"
    "h1{font-size:22px}h2{font-size:17px;margin-top:28px}\n"
    "figure{margin:12px 0}figcaption{font-weight:600;margin-bottom:4px}\n"
    "table.totals{border-collapse:collapse}\n"
    "table.totals th,table.totals td{padding:2px 12px;border-bottom:1px solid #ddd}\n"
    "table.totals th{text-align:left;font-weight:normal}\n"
    "table.totals td{text-align:right;font-variant-numeric:tabular-nums}\n"
    "svg text{fill:#222}\n"
    ".maps{display:flex;flex-wrap:wrap;gap:0 32px}\n"
    ".outlined .cell{stroke:#ccc;stroke-width:0.5}\n"
    ".heat .cell:hover{stroke:#d62728;stroke-width:1.5}\n"
    ".chart .bar{fill:#3b6ea5}.chart .bar:hover{fill:#d62728}\n"
    ".axis line{stroke:#ddd;stroke-width:1}.axis text{fill:#666}\n";

// name is written without escaping, so it must be free of markup characters, as the literals
// passed by put_totals are.
void put_total_row(text_out& out, std::string_view name, std::uint64_t value)
{
    text_put(out, "<tr><th>");
    text_put(out, name);
    text_put(out, "</th><td>");
    text_put_decimal(out, value);
    text_put(out, "</td></tr>\n");
}

void put_totals(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows)
{
    text_put(out, "<h2>Totals</h2>\n<table class=\"totals\" id=\"totals\">\n");
    put_total_row(out, "warriors", rows.size());
    put_total_row(out, "trace files", run.files.size());
    put_total_row(out, "instructions", run.instruction_count);
    put_total_row(out, "checksum", run.checksum);
    put_total_row(out, "physical bytes", run.physical_bytes);
    put_total_row(out, "logical bytes", run.logical_bytes);
    text_put(out, "<tr><th>compression ratio</th><td>");
    // Without physical bytes there is nothing to divide by; otherwise 1000 physical and 2500
    // logical bytes print as 2.50 : 1.
    if (run.physical_bytes == 0) {
        text_put(out, "none");
    } else {
        text_put_fixed(out, static_cast<double>(run.logical_bytes) / static_cast<double>(run.physical_bytes), 2);
        text_put(out, " : 1");
    }
    text_put(out, "</td></tr>\n</table>\n");
}

}  // namespace

void write_html_page(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows,
                     const run_record* record, const run_losses* losses)
{
    text_put(out,
             "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>Trace statistics</title>\n<style>\n");
    text_put(out, STYLE);
    // The heat maps give each cell a class and no fill of its own, so without these rules the
    // cells would be drawn in SVG's default black.
    put_color_classes(out);
    if (record != nullptr) {
        text_put(out, RESULTS_STYLE);
        text_put(out, LISTINGS_STYLE);
    }
    // Losses given without a record are ignored, as their writer takes both. The same test guards
    // the section below, so style and content appear together.
    if (record != nullptr && losses != nullptr) {
        text_put(out, ROUND_LOSSES_STYLE);
    }
    text_put(out, "</style>\n</head>\n<body>\n<h1>Trace statistics</h1>\n");
    if (record != nullptr) {
        write_results_html(out, *record);
    }
    if (record != nullptr && losses != nullptr) {
        write_round_losses_html(out, *record, *losses);
    }
    put_totals(out, run, rows);
    text_put(out,
             "<h2>Pair matrix</h2>\n<p>Row: the warrior that executed; column: the peer its "
             "records were tagged with. Hover over a cell for its exact counts.</p>\n");
    text_put(out, "<div class=\"maps\">\n");
    // Each map finds its own maximum, so equal colours in the two pictures need not mean equal
    // counts. The ids differ because both live in one document.
    write_heat_map(out, run, rows, &pair_cell::djn_f, "DJN.F per warrior and peer", "heat-djn-f");
    write_heat_map(out, run, rows, &pair_cell::mov_i, "MOV.I per warrior and peer", "heat-mov-i");
    text_put(out, "</div>\n");
    text_put(out, "<h2>Instructions</h2>\n");
    write_opcode_bars(out, run);
    text_put(out, "<h2>Warriors</h2>\n");
    write_warrior_bars(out, rows);
    if (record != nullptr) {
        write_listings_html(out, *record);
    }
    text_put(out, "</body>\n</html>\n");
}

}  // namespace redtrace
