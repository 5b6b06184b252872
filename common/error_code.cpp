// The stable names of the error codes.
#include "common/error_code.h"

#include <utility>

namespace redtrace {

namespace {

// Turns error codes into fixed text through a table indexed by the code's numeric value, so a
// lookup needs no search. A compile-time check ties the table to the enumeration and stops the
// build when the two disagree. Adding, removing or moving a code therefore needs the same change
// at the same place in the table.
constexpr std::pair<error_code, std::string_view> NAMES[] = {
    {error_code::ok, "ok"},
    {error_code::load_syntax, "load_syntax"},
    {error_code::load_too_many, "load_too_many"},
    {error_code::load_no_start, "load_no_start"},
    {error_code::load_cannot_open, "load_cannot_open"},
    {error_code::load_read, "load_read"},
    {error_code::assembly_errors, "assembly_errors"},
    {error_code::bad_parameters, "bad_parameters"},
    {error_code::bad_warrior, "bad_warrior"},
    {error_code::too_few_warriors, "too_few_warriors"},
    {error_code::thread_start, "thread_start"},
    {error_code::trace_write_open, "trace_write_open"},
    {error_code::trace_write_io, "trace_write_io"},
    {error_code::trace_write_too_long, "trace_write_too_long"},
    {error_code::trace_write_bad_code, "trace_write_bad_code"},
    {error_code::trace_write_state, "trace_write_state"},
    {error_code::trace_write_compress, "trace_write_compress"},
    {error_code::block_write_overfull, "block_write_overfull"},
    {error_code::block_write_compress, "block_write_compress"},
    {error_code::block_write_length, "block_write_length"},
    {error_code::block_write_data, "block_write_data"},
    {error_code::block_read_length, "block_read_length"},
    {error_code::block_read_truncated, "block_read_truncated"},
    {error_code::block_read_uncompress, "block_read_uncompress"},
    {error_code::trace_read_failed, "trace_read_failed"},
    {error_code::trace_cannot_open, "trace_cannot_open"},
    {error_code::trace_length_too_large, "trace_length_too_large"},
    {error_code::trace_length_missing, "trace_length_missing"},
    {error_code::trace_length_unreadable, "trace_length_unreadable"},
    {error_code::trace_header_missing, "trace_header_missing"},
    {error_code::trace_bad_code, "trace_bad_code"},
    {error_code::trace_warrior_out_of_range, "trace_warrior_out_of_range"},
    {error_code::trace_peer_out_of_range, "trace_peer_out_of_range"},
    {error_code::trace_length_mismatch, "trace_length_mismatch"},
    {error_code::json_syntax, "json_syntax"},
    {error_code::run_record_unreadable, "run_record_unreadable"},
    {error_code::run_record_bad, "run_record_bad"},
    {error_code::merge_read, "merge_read"},
    {error_code::merge_mismatch, "merge_mismatch"},
    {error_code::merge_trace, "merge_trace"},
    {error_code::tune_resume, "tune_resume"},
    {error_code::hill_database, "hill_database"},
    {error_code::hill_refused, "hill_refused"},
    {error_code::out_of_memory, "out_of_memory"},
    {error_code::output_files, "output_files"},
};

// The table lists every code once, in enumeration order, so a code is its own index.
constexpr bool in_order()
{
    // Comparing each entry's value with its index catches a swapped, repeated or left-out entry:
    // without load_syntax, load_too_many (value 2) would sit at index 1.
    for (std::size_t i = 0; i < std::size(NAMES); ++i) {
        if (static_cast<std::size_t>(NAMES[i].first) != i) {
            return false;
        }
    }
    // The loop cannot notice entries left out at the end of the table, so the last code is
    // compared with the size: output_files is 44 and the table has 45 entries. This relies on
    // output_files staying the last enumerator; a code added after it in the enumeration alone
    // would pass the check and be named "unknown".
    return static_cast<std::size_t>(error_code::output_files) + 1 == std::size(NAMES);
}
static_assert(in_order());

}  // namespace

std::string_view error_name(error_code code)
{
    const auto index = static_cast<std::size_t>(code);
    // A value outside the enumeration, such as one cast from an integer, gives "unknown" instead
    // of a read past the table. The views refer to string literals, so they stay valid for the
    // whole run.
    return index < std::size(NAMES) ? NAMES[index].second : std::string_view("unknown");
}

}  // namespace redtrace
