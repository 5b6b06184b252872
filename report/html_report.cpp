// The HTML page: Enquiry Matrix, Opcode Execution Frequency, Enquiry, Summary.
#include "report/html_report.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "blockstream/byte_totals.h"
#include "common/names.h"
#include "report/page_writer.h"
#include "report/tallies.h"
#include "report/trace_run.h"

namespace redtrace {

namespace {

// What the page shows, whichever record holds it.
struct page_values {
    std::uint32_t warrior_count;
    // Indexed by exec_code(opcode, modifier), and borrowed from the record.
    const std::uint64_t* histogram;      // EXEC_CODE_LIMIT counters
    // One pointer per row, because the two sources differ: a trace_run keeps its matrix in one
    // flat array, the tallies keep an array of row pointers. The cells stay in the source, which
    // must outlive this struct.
    std::vector<const pair_cell*> rows;  // warrior_count rows of warrior_count cells
    std::uint64_t instruction_count;
    std::uint32_t checksum;
    std::uint64_t physical_bytes;
    std::uint64_t logical_bytes;
};

// Opens a table that put_table_end must close. The title is written without escaping, so pass only
// fixed text.
void put_table_head(std::string_view title)
{
    page_put("<h2>");
    page_put(title);
    page_put("</h2><table border=\"1\">\n");
}

void put_table_end()
{
    page_put("</table>\n");
}

// Writes the text as it stands, which suits fixed headings and the opcode and modifier names.
// Warrior labels go through put_label_cell, which escapes them.
void put_header_cell(std::string_view text)
{
    page_put("<th>");
    page_put(text);
    page_put("</th>");
}

void put_label_cell(const char* label)
{
    page_put("<th>");
    page_put_escaped(label);
    page_put("</th>");
}

void put_number_cell(std::uint64_t value)
{
    page_put("<td>");
    page_put_decimal(value);
    page_put("</td>");
}

// N includes the terminating zero, so N - 1 characters are copied: 5 for "</td>". The returned
// pointer is where the next piece goes, which lets calls be chained.
template <std::size_t N>
char* put_literal(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// The matrix has n * n of these, so each is formatted in place in one reserved stretch.
void put_matrix_cell(const pair_cell& cell)
{
    // The lengths of the three literals, 16, 17 and 5, plus 20 digits for each counter, the most a
    // 64-bit unsigned value needs: 78 in all. Changing a literal means changing its number here,
    // or the cell could outgrow its reserved stretch.
    constexpr std::size_t CELL_MAX = 16 + 20 + 17 + 20 + 5;
    char* out = page_reserve(CELL_MAX);
    out = put_literal(out, "<td>djn.f:&nbsp;");
    out = format_decimal(out, cell.djn_f);
    out = put_literal(out, "<br/>mov.i:&nbsp;");
    out = format_decimal(out, cell.mov_i);
    out = put_literal(out, "</td>");
    // Hands over the end actually reached, since short counters leave part of the reserved stretch
    // unused.
    page_commit(out);
}

void put_enquiry_matrix(const page_values& values, std::span<const char* const> labels)
{
    std::uint32_t n = values.warrior_count;
    put_table_head("Enquiry Matrix");
    page_put("<tr>");
    // An empty corner cell keeps the column headings in line with the cells, as each row below
    // starts with its label.
    put_header_cell("");
    for (std::uint32_t c = 0; c < n; ++c) {
        put_label_cell(labels[c]);
    }
    page_put("</tr>\n");
    // The same labels name rows and columns, so the span must hold at least n entries; nothing
    // here checks that.
    for (std::uint32_t r = 0; r < n; ++r) {
        page_put("<tr>");
        put_label_cell(labels[r]);
        const pair_cell* row = values.rows[r];
        for (std::uint32_t c = 0; c < n; ++c) {
            put_matrix_cell(row[c]);
        }
        page_put("</tr>\n");
    }
    put_table_end();
}

void put_frequency_table(const page_values& values)
{
    put_table_head("Opcode Execution Frequency");
    for (unsigned opcode = 0; opcode < OPCODE_COUNT; ++opcode) {
        for (unsigned modifier = 0; modifier < MODIFIER_COUNT; ++modifier) {
            // Combinations that were not executed get no row, so an empty histogram leaves a table
            // without rows. With the opcode in the outer loop, the modifiers of one opcode stay
            // together.
            std::uint64_t count = values.histogram[exec_code(opcode, modifier)];
            if (count == 0) {
                continue;
            }
            page_put("<tr>");
            put_header_cell(opcode_names[opcode]);
            put_header_cell(modifier_names[modifier]);
            put_number_cell(count);
            page_put("</tr>\n");
        }
    }
    put_table_end();
}

// Sums each matrix row into one line per warrior, then adds up the lines. Rows with djn.f counts
// 3, 4 and 5, 0 show 7 and 5, and the last line shows 12.
void put_enquiry_table(const page_values& values, std::span<const char* const> labels)
{
    std::uint32_t n = values.warrior_count;
    put_table_head("Enquiry");
    page_put("<tr>");
    put_header_cell("Warrior");
    put_header_cell("djn.f");
    put_header_cell("mov.i");
    page_put("</tr>\n");
    std::uint64_t total_djn_f = 0;
    std::uint64_t total_mov_i = 0;
    for (std::uint32_t r = 0; r < n; ++r) {
        std::uint64_t djn_f = 0;
        std::uint64_t mov_i = 0;
        const pair_cell* row = values.rows[r];
        for (std::uint32_t c = 0; c < n; ++c) {
            djn_f += row[c].djn_f;
            mov_i += row[c].mov_i;
        }
        total_djn_f += djn_f;
        total_mov_i += mov_i;
        page_put("<tr>");
        put_label_cell(labels[r]);
        put_number_cell(djn_f);
        put_number_cell(mov_i);
        page_put("</tr>\n");
    }
    page_put("<tr>");
    put_header_cell("Sum:");
    put_number_cell(total_djn_f);
    put_number_cell(total_mov_i);
    page_put("</tr>\n");
    put_table_end();
}

void put_summary_row(std::string_view label, std::uint64_t value)
{
    page_put("<tr>");
    put_header_cell(label);
    put_number_cell(value);
    page_put("</tr>\n");
}

void put_summary_table(const page_values& values)
{
    put_table_head("Summary");
    put_summary_row("# instructions", values.instruction_count);
    put_summary_row("checksum", values.checksum);
    put_summary_row("physical bytes", values.physical_bytes);
    put_summary_row("logical bytes", values.logical_bytes);
    put_table_end();
}

// Writes the tables in page order and flushes last, so that a caller can look for write failures
// in ferror(stdout) once this returns.
void print_page(const page_values& values, std::span<const char* const> labels)
{
    page_put("<html>\n<body>\n<h1>RESULTS</h1>\n");
    put_enquiry_matrix(values, labels);
    put_frequency_table(values);
    put_enquiry_table(values, labels);
    put_summary_table(values);
    page_put("</body>\n</html>\n");
    page_flush();
}

}  // namespace

void print_trace_page(const trace_run& run, std::span<const char* const> labels)
{
    // The initializers are matched to the fields by position, so both lists must follow the order
    // of page_values. The rows start empty and are filled below.
    page_values values{run.warrior_count,  run.histogram.data(), {}, run.instruction_count, run.checksum,
                       run.physical_bytes, run.logical_bytes};
    values.rows.resize(run.warrior_count);
    for (std::uint32_t r = 0; r < run.warrior_count; ++r) {
        // Row r of the flat matrix starts at cell r * warrior_count: with 3 warriors, row 2 starts
        // at cell 6. The cast widens r first, so the product is not computed in 32 bits.
        values.rows[r] = run.pair_matrix.data() + static_cast<std::size_t>(r) * run.warrior_count;
    }
    print_page(values, labels);
}

// Takes the counters and byte totals as they stand at the call, so the analysis must be finished
// before.
void print_report(std::span<const char* const> labels)
{
    page_values values{trace_tallies.warrior_count,
                       trace_tallies.histogram.data(),
                       {},
                       trace_tallies.instruction_count,
                       trace_tallies.checksum,
                       get_physical_bytes(),
                       get_logical_bytes()};
    // Copies the row pointers, not the cells.
    values.rows.assign(trace_tallies.pair_matrix, trace_tallies.pair_matrix + trace_tallies.warrior_count);
    print_page(values, labels);
}

}  // namespace redtrace
