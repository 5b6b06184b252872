// Where each warrior of a run spends its cycles: its listing annotated with the instructions it
// executed at each offset, as text and as part of the HTML page.
#pragma once

#include "runrecord/run_record.h"
#include "stats/text_out.h"

namespace redtrace {

constexpr int LISTING_SHARE_DECIMALS = 1;  // decimals of a share of a warrior's instructions

// Per warrior in index order: "listing of NAME (warrior K): N instructions, E executed", then one
// line per instruction (offset, ">" at the start, executed there, share of all the warrior
// executed there while the cell held it, the load-file text, and "LINE: SOURCE" when it came from
// source), then "overwritten" (executed in its own cells holding other instructions) and
// "elsewhere", each with its count and share. A warrior whose record has no listing or profile says so. Names and
// source lines are shown with printable().
void write_listings_text(text_out& out, const run_record& record);

// <h2>Where the warriors spend their cycles</h2> and per warrior a <table class="listing"
// id="listing-K"> of the same rows, each share also drawn as a bar. Every name, instruction and
// source line is escaped as text.
void write_listings_html(text_out& out, const run_record& record);

// The CSS rules of the listings beside the page's own.
extern const std::string_view LISTINGS_STYLE;

}  // namespace redtrace
