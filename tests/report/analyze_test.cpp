// Tests of the trace analysis: framing, diagnostics, tallies, and runs of several files.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blockstream/byte_totals.h"
#include "report/analyze.h"
#include "report/tallies.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/trace_bytes.h"

namespace redtrace {
namespace {

using test::bytes;
using test::concat;
using test::make_block;
using test::make_record;

// The 8 bytes that open a record, with no block after them. Tests use it where the stated length
// must differ from what follows, which make_record would not show as plainly.
bytes record_head(std::uint32_t peer, std::uint32_t length)
{
    bytes out;
    test::append_u32(out, peer);
    test::append_u32(out, length);
    return out;
}

// Analyzes the files in order, as the command does, with n = number of files.
struct run_result {
    int status;  // of the last file analyzed
    test::trapped_run trapped;
};

// With n left at 0 the number of warriors is the number of files. A test passes a larger n when
// its files name indices beyond that.
run_result analyze_files(const std::vector<bytes>& files, std::uint32_t n = 0)
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < files.size(); ++i) {
        paths.push_back(test::write_temp_file(std::string("f").append(std::to_string(i)).append(".trc"), files[i]));
    }
    if (n == 0) {
        n = static_cast<std::uint32_t>(files.size());
    }
    // The tallies and byte totals are global and would otherwise carry counts over from an earlier
    // test.
    EXPECT_TRUE(init_tallies(n));
    reset_byte_totals();
    int status = 0;
    // A fatal error leaves the lambda before status is assigned, so status then still holds the
    // value of the file before, or 0. Tests of fatal errors therefore look at trapped.exited and
    // not at status.
    test::trapped_run trapped = test::run_trapped([&] {
        for (const std::string& path : paths) {
            status = analyze_trace_file(path.c_str());
            // The first file that fails ends the run, and later files are not opened.
            if (status != 0) {
                break;
            }
        }
    });
    return {status, trapped};
}

struct diagnostic_case {
    const char* name;
    bytes file;
    int status;
    std::string out;
};

// GoogleTest finds this overload through the namespace of the type and shows the case name in
// place of the raw bytes of the struct.
void PrintTo(const diagnostic_case& c, std::ostream* os)
{
    *os << c.name;
}

class Diagnostic : public testing::TestWithParam<diagnostic_case> {};

TEST_P(Diagnostic, PrintsItsCodeOnStandardOutputWithNoNewline)
{
    const diagnostic_case& c = GetParam();
    run_result run = analyze_files({c.file});
    // These failures come back as a return value; only block failures end the process.
    EXPECT_FALSE(run.trapped.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.trapped.out, c.out);
    EXPECT_EQ(run.trapped.err, "");
}

bytes codes(std::size_t size, unsigned char value)
{
    // The parentheses matter: braces would make a list of two elements instead of size copies of
    // value.
    return bytes(size, value);
}

// Takes the content by value, so the caller's bytes stay as they are. The position must be inside
// the content, as it is not checked.
bytes with_byte_at(bytes content, std::size_t position, unsigned char value)
{
    content[position] = value;
    return content;
}

// The cases sit on the limits: code 150 and length 80000 pass, while 151 and 80001 fail. Up to
// three bytes left after a record are ignored, but a fourth makes a peer index, and the missing
// length then gives x5. The order of the checks shows in the last case, whose length of 80001 is
// also bad but which reports the peer index with x9. The position in an x7 message counts from the
// start of its own record, so the bad code in the second record is at 0.
INSTANTIATE_TEST_SUITE_P(
    Framing, Diagnostic,
    testing::Values(
        diagnostic_case{"header_only_is_good", test::u32(0), 0, ""}, diagnostic_case{"empty_file_x6", {}, 6, "x6"},
        diagnostic_case{"three_byte_file_x6", {0, 0, 0}, 6, "x6"},
        diagnostic_case{"one_stray_byte_after_header_ignored", concat({test::u32(0), {7}}), 0, ""},
        diagnostic_case{"three_stray_bytes_after_record_ignored",
                        concat({test::u32(0), make_record(0, {1, 2, 3}), {7, 7, 7}}), 0, ""},
        diagnostic_case{"file_ends_after_peer_index_x5", concat({test::u32(0), {0, 0, 0, 0}}), 5, "x5"},
        diagnostic_case{"file_ends_inside_record_length_x5", concat({test::u32(0), {0, 0, 0, 0, 1, 0}}), 5, "x5"},
        diagnostic_case{"record_length_80001_x4", concat({test::u32(0), record_head(0, 80001)}), 4, "x4"},
        diagnostic_case{
            "record_length_80000_accepted",
            concat({test::u32(0), make_record(0, 80000,
                                              {codes(12000, 1), codes(12000, 2), codes(12000, 3), codes(12000, 4),
                                               codes(12000, 5), codes(12000, 6), codes(8000, 7)})}),
            0, ""},
        diagnostic_case{"blocks_hold_too_few_x11", concat({test::u32(0), make_record(0, 10, {codes(3, 1)})}), 11,
                        "read: 3 != 10: x11"},
        diagnostic_case{"blocks_hold_too_many_x11", concat({test::u32(0), make_record(0, 10, {codes(20, 1)})}), 11,
                        "read: 20 != 10: x11"},
        diagnostic_case{"record_with_no_block_x11", concat({test::u32(0), record_head(0, 10)}), 11,
                        "read: 0 != 10: x11"},
        diagnostic_case{"empty_block_between_blocks_changes_nothing",
                        concat({test::u32(0), make_record(0, 5, {codes(2, 1), {}, codes(3, 1)})}), 0, ""},
        diagnostic_case{"code_150_counted", concat({test::u32(0), make_record(0, codes(4, 150))}), 0, ""},
        diagnostic_case{"code_151_at_position_5_x7",
                        concat({test::u32(0), make_record(0, with_byte_at(codes(9, 1), 5, 151))}), 7, "5 = 151 x7"},
        diagnostic_case{"code_255_deep_in_a_long_record_x7",
                        concat({test::u32(0), make_record(0, with_byte_at(codes(70000, 24), 69999, 255))}), 7,
                        "69999 = 255 x7"},
        diagnostic_case{
            "bad_code_in_second_record_x7",
            concat({test::u32(0), make_record(0, codes(600, 3)), make_record(0, with_byte_at(codes(600, 3), 0, 200))}),
            7, "0 = 200 x7"},
        diagnostic_case{"zero_length_record_last_is_good", concat({test::u32(0), record_head(0, 0)}), 0, ""},
        diagnostic_case{"zero_length_record_with_empty_block",
                        concat({test::u32(0), record_head(0, 0), make_block({}), make_record(0, {1})}), 0, ""},
        diagnostic_case{"warrior_index_not_below_n_x8", test::u32(1), 8, "x8"},
        diagnostic_case{"peer_index_not_below_n_x9", concat({test::u32(0), record_head(1, 80001)}), 9, "x9"}),
    [](const testing::TestParamInfo<diagnostic_case>& param_info) { return std::string(param_info.param.name); });

TEST(Analyze, MissingFileIsX3WithItsPathAndANewline)
{
    ASSERT_TRUE(init_tallies(1));
    // Unlike the other diagnostics, this one names the file and ends with a newline.
    test::trapped_run run = test::run_trapped([] { EXPECT_EQ(analyze_trace_file("/nonexistent/t.trc"), 3); });
    EXPECT_EQ(run.out, "/nonexistent/t.trc: x3\n");
}

TEST(Analyze, DirectoryAsTraceFileIsX6)
{
    ASSERT_TRUE(init_tallies(1));
    // On Linux a directory can be opened for reading but not read, so it ends up like a file too
    // short for its header.
    test::trapped_run run = test::run_trapped([] { EXPECT_EQ(analyze_trace_file(testing::TempDir().c_str()), 6); });
    EXPECT_EQ(run.out, "x6");
}

TEST(Analyze, ZeroLengthRecordFollowedByARecordReadsItsHeaderAsABlockLengthD1)
{
    // After a head with length 0 the reader still expects a block. It takes the 8 bytes of the
    // next head, peer 0 and length 2, as a block length and refuses it. The passing case above
    // puts an empty block between the two records.
    run_result run = analyze_files({concat({test::u32(0), record_head(0, 0), make_record(0, {1, 2})})});
    EXPECT_TRUE(run.trapped.exited);
    EXPECT_EQ(run.trapped.status, 1);
    EXPECT_EQ(run.trapped.out, "");
    EXPECT_EQ(run.trapped.err, "\ncompress ERROR: d1\n");
}

TEST(Analyze, CorruptBlockIsFatalWithZlibsText)
{
    bytes block = make_block(codes(100, 5));
    // A block starts with its 8-byte length, so byte 12 lies in the compressed data. The length
    // stays valid, and the error comes from decompression.
    block[12] ^= 0xff;
    run_result run = analyze_files({concat({test::u32(0), record_head(0, 100), block})});
    EXPECT_TRUE(run.trapped.exited);
    EXPECT_EQ(run.trapped.err, "Z_ERROR: data error\n\ncompress ERROR: d3\n");
}

TEST(Analyze, TruncatedBlockDataIsD2)
{
    bytes block = make_block(codes(100, 5));
    // The block length still promises the byte that was cut off, so the read comes up short before
    // any decompression.
    block.resize(block.size() - 1);
    run_result run = analyze_files({concat({test::u32(0), record_head(0, 100), block})});
    EXPECT_TRUE(run.trapped.exited);
    EXPECT_EQ(run.trapped.err, "\ncompress ERROR: d2\n");
}

// A naive count of the same bytes, independent of the analysis.
struct expected_tallies {
    // One counter for each code from 0 to 150; add does not check for higher codes.
    std::array<std::uint64_t, 151> histogram{};
    std::uint64_t count = 0;
    std::uint32_t checksum = 0;
    void add(const bytes& content)
    {
        for (unsigned char c : content) {
            histogram[c] += 1;
            count += 1;
            checksum += c;
        }
    }
};

bytes loop_codes(std::size_t size, std::uint32_t seed)
{
    // A few instructions repeated, as a warrior's loop executes them.
    const unsigned char loop[] = {22, 24, 0, 150, 7, 22, 144, 65};
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The term i / 97 moves the pattern on by one every 97 bytes, so the content does not
        // simply repeat every 8. With seed 1, byte 0 is loop[1] = 24, and byte 97 is loop[99 % 8]
        // = loop[3] = 150. Code 22 occurs twice in the loop, so the two pair counters get
        // different values.
        out[i] = loop[(i + seed + i / 97) % sizeof loop];
    }
    return out;
}

TEST(Analyze, TalliesMatchANaiveCountForShortAndLongRecords)
{
    bytes short_a = loop_codes(17, 1);
    bytes long_a = loop_codes(30001, 2);
    bytes short_b = loop_codes(511, 3);
    bytes long_b = loop_codes(513, 4);
    // File 0 is warrior 1 and file 1 is warrior 0: rows follow the stored index.
    bytes file0 = concat({test::u32(1), make_record(0, short_a), make_record(1, long_a)});
    bytes file1 = concat({test::u32(0), make_record(1, short_b), make_record(1, long_b)});
    run_result run = analyze_files({file0, file1});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.trapped.out, "");

    expected_tallies expected;
    for (const bytes* content : {&short_a, &long_a, &short_b, &long_b}) {
        expected.add(*content);
    }
    for (unsigned c = 0; c < 151; ++c) {
        EXPECT_EQ(trace_tallies.histogram[c], expected.histogram[c]) << "code " << c;
    }
    EXPECT_EQ(trace_tallies.instruction_count, expected.count);
    EXPECT_EQ(trace_tallies.checksum, expected.checksum);

    auto count_of = [](const bytes& content, unsigned char code) {
        return static_cast<std::uint64_t>(std::count(content.begin(), content.end(), code));
    };
    // The first index is the warrior from the file header and the second the peer from the record.
    // File 1 has two records for the same peer, so m[0][1] must hold the sum of both.
    const pair_cell* const* m = trace_tallies.pair_matrix;
    EXPECT_EQ(m[1][0].djn_f, count_of(short_a, 24));
    EXPECT_EQ(m[1][0].mov_i, count_of(short_a, 22));
    EXPECT_EQ(m[1][1].djn_f, count_of(long_a, 24));
    EXPECT_EQ(m[1][1].mov_i, count_of(long_a, 22));
    EXPECT_EQ(m[0][1].djn_f, count_of(short_b, 24) + count_of(long_b, 24));
    EXPECT_EQ(m[0][1].mov_i, count_of(short_b, 22) + count_of(long_b, 22));
    EXPECT_EQ(m[0][0].djn_f, 0u);
    EXPECT_EQ(m[0][0].mov_i, 0u);

    // Everything but the 4-byte headers, 8-byte record heads and 8-byte block lengths.
    std::uint64_t blocks = 1 + 3 + 1 + 1;
    // Physical bytes count the compressed data alone. With 2 files, 4 records and 6 blocks, 8 + 32
    // + 48 = 88 bytes of framing are taken off; the 3 blocks belong to the record of 30001 codes.
    EXPECT_EQ(get_physical_bytes(), file0.size() + file1.size() - 2 * 4 - 4 * 8 - blocks * 8);
    EXPECT_EQ(get_logical_bytes(), expected.count);
}

TEST(Analyze, ChecksumWrapsModulo2To32)
{
    // 150 * 80000 per record; 400 records pass 2^32.
    bytes content = codes(80000, 150);
    // One block is compressed once and its record repeated, which avoids 2400 compressions of the
    // same content.
    bytes block = concat({make_block(bytes(content.begin(), content.begin() + 12000))});
    bytes record = record_head(0, 12000);
    record.insert(record.end(), block.begin(), block.end());
    std::vector<bytes> parts = {test::u32(0)};
    for (int i = 0; i < 2400; ++i) {
        parts.push_back(record);
    }
    run_result run = analyze_files({concat(parts)});
    ASSERT_EQ(run.status, 0);
    // This gives 4320000000, which is 25032704 above 2^32, so the checksum must be 25032704. The
    // check below makes sure that the total really passes 2^32, as the test would show nothing
    // otherwise.
    std::uint64_t total = 150ull * 12000 * 2400;
    EXPECT_GT(total, 1ull << 32);
    EXPECT_EQ(trace_tallies.checksum, static_cast<std::uint32_t>(total));
    EXPECT_EQ(trace_tallies.instruction_count, 12000ull * 2400);
}

TEST(Analyze, LaterFileFailingPrintsOnlyItsOwnDiagnostic)
{
    bytes good = concat({test::u32(0), make_record(1, {22, 24})});
    bytes bad = concat({test::u32(1), record_head(0, 80001)});
    // The third file is empty and would print x6 if it were reached. It also raises n to 3, so
    // index 1 is valid in the first two files.
    run_result run = analyze_files({good, bad, {}});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.trapped.out, "x4");
    EXPECT_EQ(run.trapped.err, "");
}

TEST(Analyze, BlockFailureInALaterFileIsFatalAfterEarlierFilesSucceeded)
{
    bytes good = concat({test::u32(0), make_record(0, {1})});
    // The block has a length but no data. The outcome is d1 and not the d2 of a short read, so the
    // length is checked before the data is read.
    bytes bad = concat({test::u32(1), record_head(0, 5), test::make_raw_block(13214, {})});
    run_result run = analyze_files({good, bad});
    EXPECT_TRUE(run.trapped.exited);
    EXPECT_EQ(run.trapped.out, "");
    EXPECT_EQ(run.trapped.err, "\ncompress ERROR: d1\n");
}

}  // namespace
}  // namespace redtrace
