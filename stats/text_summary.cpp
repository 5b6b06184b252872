// The tallies of a run as a short plain-text summary for a terminal.
#include "stats/text_summary.h"

#include <algorithm>
#include <string>

#include "common/terminal_text.h"
#include "common/utf8_text.h"
#include "stats/opcode_counts.h"

namespace redtrace {

namespace {

// Terminal columns of valid UTF-8 text, taken as one per code point.
std::size_t display_width(std::string_view text)
{
    return character_count(text);
}

// The label for a column of SUMMARY_LABEL_WIDTH.
std::string column_label(std::string_view label)
{
    // printable comes first because its escapes lengthen the text: the limit then applies to what
    // is really shown. It also returns the valid UTF-8 that the shortening counts on.
    return shorten_text_keep_end(printable(label), SUMMARY_LABEL_WIDTH, "...");
}

std::size_t decimal_width(std::uint64_t value)
{
    return std::to_string(value).size();
}

void put_padding(text_out& out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        text_put(out, ' ');
    }
}

// The width is a minimum. A longer text is written whole, and the comparison keeps the unsigned
// subtraction from wrapping to a huge padding.
void put_left(text_out& out, std::string_view text, std::size_t width)
{
    text_put(out, text);
    std::size_t shown = display_width(text);
    put_padding(out, shown < width ? width - shown : 0);
}

void put_right(text_out& out, std::uint64_t value, std::size_t width)
{
    // The digits are counted before anything is written, since the padding goes in front of the
    // number.
    std::size_t shown = decimal_width(value);
    put_padding(out, shown < width ? width - shown : 0);
    text_put_decimal(out, value);
}

void put_right(text_out& out, std::string_view text, std::size_t width)
{
    std::size_t shown = display_width(text);
    put_padding(out, shown < width ? width - shown : 0);
    text_put(out, text);
}

void put_totals(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows)
{
    text_put_decimal(out, rows.size());
    text_put(out, rows.size() == 1 ? " warrior, " : " warriors, ");
    text_put_decimal(out, run.files.size());
    text_put(out, run.files.size() == 1 ? " trace file\n" : " trace files\n");
    const std::pair<std::string_view, std::uint64_t> totals[] = {
        {"instructions", run.instruction_count},
        {"checksum", run.checksum},
        {"physical bytes", run.physical_bytes},
        {"logical bytes", run.logical_bytes},
    };
    // The widest value is found first so that all four numbers end in the same column.
    std::size_t width = 0;
    for (const auto& total : totals) {
        width = std::max(width, decimal_width(total.second));
    }
    for (const auto& total : totals) {
        // The longest name, "physical bytes", has 14 characters, so 16 leaves at least two spaces
        // before the number.
        put_left(out, total.first, 16);
        put_right(out, total.second, width);
        text_put(out, '\n');
    }
    put_left(out, "compression", 16);
    // Without physical bytes the ratio would divide by zero, so words replace it. Otherwise 300
    // logical and 100 physical bytes print as "3.00 : 1".
    if (run.physical_bytes == 0) {
        text_put(out, "none (no block data)\n");
    } else {
        text_put_fixed(out, static_cast<double>(run.logical_bytes) / static_cast<double>(run.physical_bytes), 2);
        text_put(out, " : 1 (logical : physical bytes)\n");
    }
}

void put_top_instructions(text_out& out, const trace_run& run)
{
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    for (opcode_count& entry : named_opcode_counts(run)) {
        entries.emplace_back(std::move(entry.name), entry.count);
    }
    // The unnamed executions are added before the sort, so they compete for a place in the list
    // like a named opcode. When there are none, no entry is made.
    if (std::uint64_t unnamed = unnamed_count(run); unnamed != 0) {
        entries.emplace_back("unnamed", unnamed);
    }
    // Stable: equal counts keep code order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Cutting comes after the sort, otherwise a frequent opcode late in the list could be lost.
    if (entries.size() > SUMMARY_TOP_COUNT) {
        entries.resize(SUMMARY_TOP_COUNT);
    }
    text_put(out, "\nmost executed instructions\n");
    if (entries.empty()) {
        text_put(out, "  none\n");
        return;
    }
    // The sort put the largest count in front, so its width fits every other count as well.
    std::size_t width = decimal_width(entries.front().second);
    for (const auto& [name, count] : entries) {
        text_put(out, "  ");
        put_left(out, name, 8);
        put_right(out, count, width);
        text_put(out, "  ");
        // The share is of all instructions of the run, not of the listed ones, so the printed
        // percentages need not add up to 100.
        double share = 100.0 * static_cast<double>(count) / static_cast<double>(run.instruction_count);
        // A text_out without a file serves as a scratch string: the share must be formatted before
        // its width is known. Five columns hold "100.0", and "12.3" gets one space in front.
        text_out share_text;
        text_put_fixed(share_text, share, 1);
        put_right(out, share_text.buffer, 5);
        text_put(out, "%\n");
    }
}

void put_warriors(text_out& out, const std::vector<warrior_row>& rows)
{
    text_put(out, "\nper warrior\n");
    if (rows.empty()) {
        text_put(out, "  none\n");
        return;
    }
    std::vector<std::string> labels;
    std::size_t label_width = std::string_view("warrior").size();
    // The starting widths are those of the headings, "DJN.F" and "MOV.I" having five characters,
    // so a column is never narrower than its title.
    std::size_t djn_width = 5;
    std::size_t mov_width = 5;
    std::size_t count_width = std::string_view("instructions").size();
    for (const warrior_row& row : rows) {
        // The rows are walked twice, first to measure and then to write. The shortened labels are
        // kept so that both passes use the same text, with labels[r] belonging to rows[r].
        labels.push_back(column_label(row.label));
        label_width = std::max(label_width, display_width(labels.back()));
        djn_width = std::max(djn_width, decimal_width(row.djn_f));
        mov_width = std::max(mov_width, decimal_width(row.mov_i));
        count_width = std::max(count_width, decimal_width(row.instructions));
    }
    text_put(out, "  ");
    put_left(out, "warrior", label_width);
    text_put(out, "  ");
    put_right(out, "DJN.F", djn_width);
    text_put(out, "  ");
    put_right(out, "MOV.I", mov_width);
    text_put(out, "  ");
    put_right(out, "instructions", count_width);
    text_put(out, '\n');
    for (std::size_t r = 0; r < rows.size(); ++r) {
        text_put(out, "  ");
        put_left(out, labels[r], label_width);
        text_put(out, "  ");
        put_right(out, rows[r].djn_f, djn_width);
        text_put(out, "  ");
        put_right(out, rows[r].mov_i, mov_width);
        text_put(out, "  ");
        put_right(out, rows[r].instructions, count_width);
        text_put(out, '\n');
    }
}

}  // namespace

// Nothing is flushed at the end: with a file set, the tail of the summary stays in the buffer
// until the caller runs text_flush.
void write_text_summary(text_out& out, const trace_run& run, const std::vector<warrior_row>& rows)
{
    put_totals(out, run, rows);
    put_top_instructions(out, run);
    put_warriors(out, rows);
}

}  // namespace redtrace
