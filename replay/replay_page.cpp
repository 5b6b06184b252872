// The viewer page: its HTML around the round's data, the style and the scripts.
#include "replay/replay_page.h"

#include "common/html_text.h"
#include "replay/page_data.h"
#include "replay/viewer_files.h"

namespace redtrace {

namespace {

// JSON inside <script>: no '<', '>' or '&' can end the element or open a comment.
void put_script_safe(std::string& out, const std::string& json)
{
    for (char c : json) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out += c;
        }
    }
}

std::string outcome_text(const round_recording& r, const replay_labels& labels)
{
    // The tie must be handled first, because below the winner serves as an index into the two
    // warriors.
    if (r.winner == REPLAY_TIE) {
        return "tie after " + std::to_string(r.cycles) + " cycles";
    }
    // Cycles are numbered from 0, so a round that took 100 cycles was won in cycle 99. The name
    // goes in raw here, and the caller escapes the finished sentence.
    return labels.warriors[r.winner].name + " wins in cycle " + std::to_string(r.cycles - 1);
}

}  // namespace

// Appends the page strictly in document order, with style, data and scripts inline. Text from the
// warriors passes through html_put_text, while numbers and fixed markup are appended directly.
std::string format_replay_page(const round_recording& r, const replay_labels& labels, std::uint32_t open_cycle)
{
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>round ";
    page += std::to_string(r.round) + ": ";
    html_put_text(page, labels.warriors[0].name);
    page += " vs ";
    html_put_text(page, labels.warriors[1].name);
    page += "</title>\n<style>\n";
    // The style goes in unescaped, so it must not contain a closing style tag.
    page += viewer_style();
    page += "</style></head>\n<body data-cycle=\"0\">\n<header><h1>round " + std::to_string(r.round) + ": ";
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        page += k == 0 ? "" : " vs ";
        page += "<span class=\"w" + std::to_string(k) + "\" title=\"";
        // This text lands inside a double-quoted attribute, where a bare quote would end the value
        // early.
        html_put_text(page, w.file);
        page += "\">[" + std::to_string(w.index) + "] ";
        html_put_text(page, w.name);
        page += "</span>";
    }
    page += "</h1>\n<div class=\"who\">";
    for (int k = 0; k < 2; ++k) {
        const replay_warrior& w = labels.warriors[k];
        page += k == 0 ? "<span class=\"w0\">" : "; <span class=\"w1\">";
        html_put_text(page, w.file);
        // Without an author the " by " is left out too, so the line ends after the file name.
        if (!w.author.empty()) {
            page += " by ";
            html_put_text(page, w.author);
        }
        page += "</span>";
    }
    page += "</div>\n<p id=\"outcome\">";
    html_put_text(page, outcome_text(r, labels));
    // The slider's range of 0 to 0 and the empty panels are only a frame; the round itself is in
    // the data block at the end. Check the viewer's style and scripts before renaming an id.
    page += "; executed " + std::to_string(r.executed[0]) + " and " + std::to_string(r.executed[1]) +
            "</p></header>\n"
            "<div id=\"controls\"><button id=\"start\" title=\"start (Home)\">|&lt;</button>"
            "<button id=\"back\" title=\"one cycle back (&#8592;)\">&lt;</button>"
            "<button id=\"play\" title=\"play or pause (space)\">play</button>"
            "<button id=\"forward\" title=\"one cycle forward (&#8594;)\">&gt;</button>"
            "<button id=\"end\" title=\"end (End)\">&gt;|</button>"
            "<input type=\"range\" id=\"slider\" min=\"0\" max=\"0\" value=\"0\" aria-label=\"cycle\">"
            "<span id=\"cycle-label\"></span><label>cycles per frame <select id=\"speed\">"
            "<option>1</option><option selected>10</option><option>100</option><option>1000</option>"
            "</select></label></div>\n"
            "<canvas id=\"core\"></canvas>\n<div id=\"legend\"></div>\n<div id=\"tip\"></div>\n"
            "<div id=\"panels\"><section id=\"cell-panel\"><h2>selected cell <span id=\"cell-address\"></span>"
            "</h2><div id=\"cell-source\"></div><div id=\"cell-writer\"></div><pre id=\"cell-cells\"></pre>"
            "<div id=\"run-to\">run to: <button id=\"run-written\">it is written</button>"
            "<button id=\"run-executed\">it is executed</button><button id=\"run-processes-0\"></button>"
            "<button id=\"run-processes-1\"></button> <span id=\"run-result\"></span></div></section>\n"
            "<section><h2>process queues</h2><pre id=\"queues\"></pre></section>\n"
            "<section><h2>P-space</h2><pre id=\"pspace\"></pre></section></div>\n"
            "<div class=\"who\" id=\"chart-top\">processes</div>\n"
            "<svg id=\"chart\" viewBox=\"0 0 1000 120\" preserveAspectRatio=\"none\">"
            "<line id=\"marker\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"120\"/></svg>\n"
            "<pre id=\"core-cells\" hidden></pre>\n"
            "<script type=\"application/json\" id=\"round-data\">";
    // The JSON type keeps the browser from running this block. HTML entities are not decoded
    // inside a script element, so html_put_text would corrupt the data, and JSON's own escapes are
    // used instead.
    put_script_safe(page, format_page_data(r, labels, open_cycle));
    page += "</script>\n<script>\n";
    // Inline scripts run as the browser reaches them, so they stand after the controls and the
    // data, and this one runs before the viewer script. Both are inserted raw and must not contain
    // a closing script tag.
    page += viewer_round_data_script();
    page += "</script>\n<script>\n";
    page += viewer_script();
    page += "</script>\n</body></html>\n";
    return page;
}

}  // namespace redtrace
