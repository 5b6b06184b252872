// Tests of the run over trace files as a value: counts, per-file summaries, failures.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include "blockstream/block_format.h"
#include "report/html_report.h"
#include "report/trace_run.h"
#include "tests/support/trace_bytes.h"
#include "tracefile/trace_format.h"

namespace redtrace {
namespace {

using test::bytes;
using test::concat;
using test::make_record;
using test::u32;

// Renders a finished run to text by capturing standard output. The labels are passed separately
// from the run, so a page can show short names although the files were read by full path.
std::string page_of(const trace_run& run, const std::vector<const char*>& labels)
{
    testing::internal::CaptureStdout();
    print_trace_page(run, labels);
    // The capture works below stdio, so text still in stdio's buffer has to be pushed out before
    // the captured output is collected.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Reads the files into a value and expects the call itself to succeed. A bad trace file doesn't
// make the returned status fail: it is reported in run.failure, which is why the failure tests can
// use this helper too.
trace_run run_paths(const std::vector<std::string>& paths)
{
    // These pointers borrow from paths, so they are valid only while the caller's strings live.
    // The run is complete before this function returns.
    std::vector<const char*> words;
    for (const std::string& path : paths) {
        words.push_back(path.c_str());
    }
    trace_run run;
    status result = run_trace_files(words, run);
    EXPECT_TRUE(result.ok()) << result.message;
    return run;
}

// One golden page and the files it is made from. The folder is relative to the source tree, the
// names serve both as file names and as page labels, and golden lacks its .out ending.
struct fixture_set {
    const char* folder;
    std::vector<const char*> names;
    const char* golden;
};

TEST(TraceRun, PageFromTheValueEqualsTheCommandsGoldenPage)
{
    const std::string source = REDTRACE_SOURCE_DIR;
    // The last set has no files at all, so it covers the page of an empty run, where the sum of
    // the per-file counts must be 0.
    const fixture_set sets[] = {
        {"examples/traces", {"w0_imp.trc", "w1_dwarf.trc", "w2_counter.trc", "w3_paper.trc"}, "pages/examples"},
        {"tests/commands/fixtures", {"w0.trc", "w1.trc"}, "pages/two_warriors"},
        {"tests/commands/fixtures", {}, "pages/no_arguments"},
    };
    for (const fixture_set& set : sets) {
        SCOPED_TRACE(set.golden);
        std::vector<std::string> paths;
        for (const char* name : set.names) {
            paths.push_back(source + "/" + set.folder + "/" + name);
        }
        trace_run run = run_paths(paths);
        // The message after << is evaluated only when the assertion fails, which is when failure
        // holds a value to dereference.
        ASSERT_FALSE(run.failure.has_value()) << run.failure->error.message;
        EXPECT_EQ(page_of(run, set.names),
                  test::read_file(source + "/tests/commands/trace-report/" + set.golden + ".out"));

        // Each file's own header and count; the counts add up to the run's.
        ASSERT_EQ(run.files.size(), set.names.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < run.files.size(); ++i) {
            // This holds because the fixtures are listed in the order of their stored indices. It
            // is not a rule for runs in general, as the next test shows.
            EXPECT_EQ(run.files[i].warrior_index, i);
            total += run.files[i].instruction_count;
        }
        EXPECT_EQ(total, run.instruction_count);
    }
}

// The first argument stores index 1 and the second index 0. Matrix rows must therefore follow the
// index inside the file, while run.files keeps the order of the arguments.
TEST(TraceRun, CountsFollowTheStoredIndicesAndTheFilesAreSummarisedInArgumentOrder)
{
    bytes a = {22, 22, 24, 1, 150};
    bytes b(20000, 24);
    // A single 22 among 19999 codes of 24 in a long record shows that one differing byte is
    // counted under its own code and not lost in the bulk.
    b[7] = 22;
    std::string first = test::write_temp_file("first.trc", concat({u32(1), make_record(0, a), make_record(1, b)}));
    std::string second = test::write_temp_file("second.trc", concat({u32(0), make_record(1, {24})}));
    trace_run run = run_paths({first, second});
    ASSERT_FALSE(run.failure.has_value());
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].warrior_index, 1u);
    EXPECT_EQ(run.files[0].instruction_count, a.size() + b.size());
    EXPECT_EQ(run.files[1].warrior_index, 0u);
    EXPECT_EQ(run.files[1].instruction_count, 1u);
    // The matrix is one flat array, row by row: the row is the warrior whose file was read, the
    // column the peer named in the record. With two warriors, cell(1, 0) is element 2.
    auto cell = [&](std::uint32_t r, std::uint32_t c) { return run.pair_matrix[r * run.warrior_count + c]; };
    EXPECT_EQ(cell(1, 0).mov_i, 2u);
    EXPECT_EQ(cell(1, 0).djn_f, 1u);
    EXPECT_EQ(cell(1, 1).mov_i, 1u);
    EXPECT_EQ(cell(1, 1).djn_f, 19999u);
    EXPECT_EQ(cell(0, 1).djn_f, 1u);
    EXPECT_EQ(cell(0, 0).djn_f + cell(0, 0).mov_i, 0u);
    // The three terms are the 24s of record a, of record b and of the second file.
    EXPECT_EQ(run.histogram[24], 1u + 19999u + 1u);
    EXPECT_EQ(run.histogram[150], 1u);
    EXPECT_EQ(run.instruction_count, a.size() + b.size() + 1);
    // The checksum is the plain sum of the codes: three 22s give 66, 20001 codes of 24 give
    // 480024, and 1 and 150 bring it to 480241.
    EXPECT_EQ(run.checksum, 22u * 3 + 24u * 20001 + 1 + 150);
    EXPECT_EQ(run.logical_bytes, run.instruction_count);
}

// One damaged file and the failure it must give. A row has either a nonzero status, for the x
// failures, or a block_code, for the d failures, with the other left at 0 or empty. The offset
// counts from the start of the file.
struct failure_case {
    const char* name;
    bytes file;
    int status;
    const char* block_code;
    int zlib_status;
    std::uint64_t offset;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// failure_case. Without it a failing case would be printed as raw bytes.
void PrintTo(const failure_case& c, std::ostream* os)
{
    *os << c.name;
}

// Carries no state of its own; it only ties the table below to the parameterised test.
class TraceRunFailure : public testing::TestWithParam<failure_case> {};

// The failing file stands second, after a good one, in a run of two files.
TEST_P(TraceRunFailure, CarriesItsCodeOffsetAndMessage)
{
    const failure_case& c = GetParam();
    // The good file stores warrior index 1, so the bad one can use 0. With two files, 0 and 1 are
    // the only indices accepted, which the x8 and x9 rows rely on.
    std::string good = test::write_temp_file("good.trc", concat({u32(1), make_record(0, {22, 24})}));
    std::string bad = test::write_temp_file("bad.trc", c.file);
    trace_run run = run_paths({good, bad});
    ASSERT_TRUE(run.failure.has_value());
    const trace_failure& failure = *run.failure;
    EXPECT_EQ(failure.file_index, 1u);
    EXPECT_EQ(static_cast<int>(trace_status_of(failure.error.code)), c.status);
    const char* block_code = block_failure_code(failure.error.code);
    // An x failure has no block code and gives a null pointer, which EXPECT_STREQ tells apart from
    // an empty string. It is turned into the empty string that the table uses.
    EXPECT_STREQ(block_code == nullptr ? "" : block_code, c.block_code);
    EXPECT_EQ(failure.error.zlib_status, c.zlib_status);
    EXPECT_EQ(failure.error.offset, c.offset);
    EXPECT_EQ(failure.error.message, c.message);
    // What was read before the failure must stay in the value: the good file keeps its index and
    // its two instructions.
    EXPECT_EQ(run.files[0].warrior_index, 1u);
    EXPECT_EQ(run.files[0].instruction_count, 2u);
}

// Only the 8 bytes in front of a record's blocks, so that a row can follow them with a damaged
// block or with nothing.
bytes record_head(std::uint32_t peer, std::uint32_t length)
{
    return concat({u32(peer), u32(length)});
}

// The content is taken by value, so the caller's bytes stay as they were. The position must lie
// inside the content.
bytes with_byte_at(bytes content, std::size_t position, unsigned char value)
{
    content[position] = value;
    return content;
}

// The compressed data stays intact and only the checksum after it is wrong, so zlib fails at the
// very end of the block with a data error. The content is 100 bytes, which the rows using it count
// in their record length.
bytes corrupt_block()
{
    bytes block = test::make_block(bytes(100, 5));
    block.back() ^= 0xff;  // the Adler-32 trailer
    return block;
}

// A good record of 3 codes takes 4 + 4 + 8 + 11 bytes: the second record starts at 31.
const bytes good_record = make_record(0, {1, 2, 3});

// Offsets point at the part that is wrong. After the 4-byte index and good_record, the second
// record starts at 31, its length at 35 and its first block at 39. When the damaged record comes
// first, these are 4, 8 and 12. Limits are probed one step above the largest accepted value:
// 80001, 13214 and 151. The last argument names the tests after the rows, so row names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TraceRunFailure,
    testing::Values(
        failure_case{"empty_x6", {}, 6, "", Z_OK, 0, "no whole 4-byte warrior index (x6)"},
        failure_case{"warrior_index_x8", u32(2), 8, "", Z_OK, 0, "warrior index 2 is not below the 2 trace files (x8)"},
        failure_case{"peer_index_x9", concat({u32(0), good_record, record_head(7, 1)}), 9, "", Z_OK, 31,
                     "peer index 7 is not below the 2 trace files (x9)"},
        failure_case{"no_length_x5", concat({u32(0), u32(1), bytes{1, 0}}), 5, "", Z_OK, 8,
                     "the file ends before a whole record length (x5)"},
        failure_case{"length_x4", concat({u32(0), good_record, record_head(0, 80001)}), 4, "", Z_OK, 35,
                     "record length 80001 is above 80000 (x4)"},
        failure_case{"too_few_x11", concat({u32(0), good_record, make_record(1, 10, {{1, 2, 3}})}), 11, "", Z_OK, 31,
                     "record at offset 31: its blocks hold 3 bytes, its length says 10 (x11)"},
        failure_case{"too_many_x11", concat({u32(0), make_record(0, 10, {bytes(20, 1)})}), 11, "", Z_OK, 4,
                     "record at offset 4: its blocks hold 20 bytes, its length says 10 (x11)"},
        failure_case{"code_x7", concat({u32(0), good_record, make_record(1, with_byte_at(bytes(900, 3), 600, 151))}), 7,
                     "", Z_OK, 31, "record at offset 31: execution code 151 at position 600 is above 150 (x7)"},
        failure_case{"block_length_d1",
                     concat({u32(0), good_record, record_head(0, 1), test::make_raw_block(13214, {})}), 0, "d1", Z_OK,
                     39, "block at offset 39: compressed length 13214 is above 13213 (d1)"},
        failure_case{"block_cut_d2", concat({u32(0), record_head(0, 1), test::make_raw_block(100, {1, 2})}), 0, "d2",
                     Z_OK, 12, "block at offset 12: the file ends inside its 100 bytes of compressed data (d2)"},
        failure_case{"block_corrupt_d3", concat({u32(0), good_record, record_head(0, 100), corrupt_block()}), 0, "d3",
                     Z_DATA_ERROR, 39, "block at offset 39: zlib: data error (d3)"},
        failure_case{"second_block_corrupt_d3",
                     concat({u32(0), record_head(0, 102), test::make_block({1, 2}), corrupt_block()}), 0, "d3",
                     Z_DATA_ERROR, 12 + 8 + 10, "block at offset 30: zlib: data error (d3)"}),
    [](const testing::TestParamInfo<failure_case>& param_info) { return std::string(param_info.param.name); });

// The failure is in the first argument here, so this covers the other side of the table above,
// where a good file came first.
TEST(TraceRun, MissingFileIsX3WithTheSystemsReasonAndLaterFilesAreNotSummarised)
{
    std::string good = test::write_temp_file("good.trc", concat({u32(0), make_record(0, {24})}));
    trace_run run = run_paths({"/nonexistent/redtrace.trc", good});
    ASSERT_TRUE(run.failure.has_value());
    EXPECT_EQ(run.failure->file_index, 0u);
    EXPECT_EQ(run.failure->error.code, error_code::trace_cannot_open);
    EXPECT_EQ(run.failure->error.os_error, ENOENT);
    EXPECT_EQ(run.failure->error.message, "cannot open: No such file or directory (x3)");
    // The list still has an entry for the file after the failure, but with a count of 0, although
    // that file is valid and holds one instruction.
    EXPECT_EQ(run.files[1].instruction_count, 0u);
}

}  // namespace
}  // namespace redtrace
