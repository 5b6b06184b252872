// Tests of the trace-record reader: records and offsets, and the same verdict as trace-report.
#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blockstream/block_format.h"
#include "tests/support/trace_bytes.h"
#include "tracefile/trace_reader.h"
#include "tracefile/trace_reader_source.h"

namespace redtrace {
namespace {

using test::bytes;
using test::concat;
using test::make_record;
using test::u32;

// One whole read of a file. With an error set, the two lists still hold the records returned
// before the failure, at matching positions.
struct read_result {
    std::vector<trace_record> records;  // spans not valid any more, only the other fields
    std::vector<bytes> codes;
    std::optional<trace_read_error> error;
};

// Opens the file and drains it. The reader belongs to the caller, so its warrior index and byte
// counts can be checked afterwards. A failed open returns the error with no records.
read_result read_all(trace_reader& reader, const std::string& path, std::uint32_t warrior_count)
{
    read_result result;
    if (!trace_reader_open(reader, path.c_str(), warrior_count).ok()) {
        result.error = reader.error;
        return result;
    }
    trace_record record;
    while (trace_reader_next(reader, record)) {
        result.records.push_back(record);
        // The codes are copied out here because the record's span does not outlive the loop, while
        // the tests compare the codes after the whole file is read.
        result.codes.emplace_back(record.codes.begin(), record.codes.end());
    }
    // The loop ends in the same way at the end of the file and at a failure; only the reader's
    // error tells the two apart.
    result.error = reader.error;
    return result;
}

TEST(TraceReader, ReturnsEveryRecordWithItsPeerCodesAndOffset)
{
    // 30000 codes need three blocks of at most 12000. The 150 in the very last place is the
    // highest valid code and shows whether the tail of the third block arrives.
    bytes first(30000, 22);
    first[29999] = 150;
    bytes second = {1, 2, 3};
    // The last record splits its 4 codes over three blocks with an empty one in the middle, so an
    // empty block must not end a record. The three 9s are too few for an 8-byte record head and
    // must be passed over without an error.
    bytes file = concat({u32(2), make_record(1, first), make_record(0, second), make_record(2, 0, {{}}),
                         make_record(0, 4, {{5}, {}, {6, 7, 8}}), bytes{9, 9, 9}});
    std::string path = test::write_temp_file("t.trc", file);
    trace_reader reader;
    read_result result = read_all(reader, path, 3);
    ASSERT_FALSE(result.error.has_value()) << result.error->message;
    EXPECT_EQ(reader.warrior_index, 2u);
    ASSERT_EQ(result.records.size(), 4u);
    EXPECT_EQ(result.records[0].peer_index, 1u);
    EXPECT_EQ(result.codes[0], first);
    EXPECT_EQ(result.records[0].offset, 4u);
    std::size_t second_offset = 4 + make_record(1, first).size();
    EXPECT_EQ(result.records[1].offset, second_offset);
    EXPECT_EQ(result.codes[1], second);
    EXPECT_EQ(result.records[2].peer_index, 2u);
    EXPECT_TRUE(result.codes[2].empty());
    EXPECT_EQ(result.codes[3], (bytes{5, 6, 7, 8}));
    EXPECT_EQ(reader.logical_bytes, first.size() + second.size() + 4);
    // Everything but the header, the record heads, the block lengths and the stray bytes.
    std::uint64_t blocks = 3 + 1 + 1 + 3;
    // With 8 blocks in 4 records this takes off 4 + 32 + 64 + 3 = 103 bytes, which leaves only the
    // compressed data.
    EXPECT_EQ(reader.physical_bytes, file.size() - 4 - 4 * 8 - blocks * 8 - 3);
}

TEST(TraceReader, ReadErrorWhereARecordMayBeginIsX1)
{
    // The file is nothing but the 4-byte warrior index, so the next read is at offset 4, where a
    // record could start.
    std::string path = test::write_temp_file("w.trc", u32(0));
    trace_reader reader;
    ASSERT_TRUE(trace_reader_open(reader, path.c_str(), 1).ok());
    // A write-only descriptor in place of the file: the next read() fails.
    ::close(reader.source->input.fd);
    // read() on a descriptor opened for writing only fails with EBADF, which gives a repeatable
    // I/O error. The old descriptor is closed first because this assignment drops the last hold on
    // it.
    reader.source->input.fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(reader.source->input.fd, 0);
    trace_record record;
    EXPECT_FALSE(trace_reader_next(reader, record));
    ASSERT_TRUE(reader.error.has_value());
    EXPECT_EQ(reader.error->code, error_code::trace_read_failed);
    EXPECT_EQ(reader.error->offset, 4u);
    EXPECT_EQ(reader.error->os_error, EBADF);
    EXPECT_EQ(reader.error->message, "read error where a record may begin: Bad file descriptor (x1)");
    // After the failure the reader must no longer hold the descriptor, including one put in place
    // by the test.
    EXPECT_EQ(reader.source->input.fd, -1);
}

TEST(TraceReader, ErrorAsAStatusNamesTheFileAndOneReaderServesTheNextFile)
{
    bytes corrupt = test::make_block(bytes(50, 3));
    // The last bytes of a zlib stream are its Adler-32 checksum. Flipping one bit there leaves the
    // compressed data intact but makes the check fail, hence Z_DATA_ERROR.
    corrupt.back() ^= 1;
    // The warrior index, peer and record length take 4 bytes each, so the damaged block starts at
    // offset 12, the one the message must name.
    std::string bad = test::write_temp_file("bad.trc", concat({u32(0), u32(0), u32(50), corrupt}));
    std::string good = test::write_temp_file("good.trc", concat({u32(0), make_record(0, {24})}));
    trace_reader reader;
    read_result failed = read_all(reader, bad, 1);
    ASSERT_TRUE(failed.error.has_value());
    status as_status = trace_read_status(*failed.error);
    EXPECT_EQ(as_status.code, error_code::block_read_uncompress);
    EXPECT_EQ(as_status.message, bad + ": block at offset 12: zlib: data error (d3)");
    EXPECT_EQ(failed.error->zlib_status, Z_DATA_ERROR);

    read_result next = read_all(reader, good, 1);
    EXPECT_FALSE(next.error.has_value());
    ASSERT_EQ(next.codes.size(), 1u);
    EXPECT_EQ(next.codes[0], bytes{24});
    // The count is that of the good file alone: nothing is carried over from the file that failed.
    EXPECT_EQ(reader.logical_bytes, 1u);
}

// Readers share nothing: two threads reading different files at once each get their own codes.
TEST(TraceReader, ReadersOnTwoThreadsAtOnceKeepTheirOwnRecords)
{
    std::vector<bytes> contents;
    std::vector<std::string> paths;
    for (unsigned file = 0; file < 2; ++file) {
        bytes codes(80000);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // The modulus keeps the codes in 0..150, and the factor makes the two files differ: at
            // i = 7, file 0 has 21 + 1 = 22 and file 1 has 28 + 1 = 29.
            codes[i] = static_cast<unsigned char>((i * (file + 3) + i / 7) % 151);
        }
        // Forty records of the largest length make 3.2 million codes in each file, enough work for
        // the two reads to overlap.
        std::vector<bytes> records(40, codes);
        bytes trace = u32(file);
        for (const bytes& record : records) {
            bytes encoded = make_record(file, record);
            trace.insert(trace.end(), encoded.begin(), encoded.end());
        }
        contents.push_back(codes);
        paths.push_back(test::write_temp_file(std::string("t").append(std::to_string(file)).append(".trc"), trace));
    }
    // Each thread writes only its own element, so no lock is needed. The starting -1 makes a read
    // that never reports count as a failure.
    std::vector<int> mismatches(2, -1);
    auto read_one = [&](unsigned file) {
        trace_reader reader;
        read_result result = read_all(reader, paths[file], 2);
        int wrong = result.error ? 1000 : 0;
        for (const bytes& codes : result.codes) {
            wrong += codes != contents[file];
        }
        // Missing records are added to the wrong ones: an error after 10 matching records gives
        // 1000 + 30 = 1030.
        mismatches[file] = wrong + static_cast<int>(40 - result.codes.size());
    };
    std::thread other(read_one, 1u);
    read_one(0);
    // The join must come before the checks, since it is what makes the other thread's result
    // visible here.
    other.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

// What trace-report prints for an error, built from the error's fields.
std::string as_command_prints(const trace_read_error& error, const std::string& label)
{
    // Block failures have their own format. The zlib line appears only when zlib itself reported
    // something, so Z_DATA_ERROR with block code d3 gives "Z_ERROR: data error", an empty line and
    // "compress ERROR: d3".
    if (const char* block_code = block_failure_code(error.code)) {
        std::string zlib = error.zlib_status != Z_OK ? std::string("Z_ERROR: ") + zError(error.zlib_status) + "\n" : "";
        return zlib + "\ncompress ERROR: " + block_code + "\n";
    }
    const trace_status status = trace_status_of(error.code);
    switch (status) {
    case TRACE_CANNOT_OPEN: return label + ": x3\n";
    // The meaning of first and second depends on the error; here they are printed around " = ",
    // and the text has no newline at its end.
    case TRACE_BAD_CODE: return std::to_string(error.first) + " = " + std::to_string(error.second) + " x7";
    case TRACE_LENGTH_MISMATCH:
        return "read: " + std::to_string(error.first) + " != " + std::to_string(error.second) + ": x11";
    default: return std::string("x").append(std::to_string(static_cast<int>(status)));
    }
}

// Every trace-report command case over the fixtures, read through the reader in argument
// order with the number of files as the bound: a failing case fails at the same file with the
// same diagnostic, byte for byte; a good one counts as many instructions as its page shows.
TEST(TraceReader, AgreesWithTheCommandOnEveryFixtureCase)
{
    const std::string source = std::string(REDTRACE_SOURCE_DIR) + "/";
    const std::string fixtures = source + "tests/commands/fixtures/";
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source + "tests/commands/trace-report")) {
        const std::filesystem::path& path = entry.path();
        std::filesystem::path cwd = path;
        cwd.replace_extension(".cwd");
        std::filesystem::path full = path;
        full.replace_extension(".full");
        // The arguments are resolved against the fixtures directory below, so only cases that the
        // command runs from there can be compared. Cases with a .full file are left out too.
        if (path.extension() != ".args" || !std::filesystem::exists(cwd) || std::filesystem::exists(full) ||
            test::read_file(cwd.string()) != "tests/commands/fixtures\n") {
            continue;
        }
        std::string base = path.string();
        // Drops the five characters of ".args" so that the other extensions can be appended.
        base.resize(base.size() - 5);
        const std::string name = base;
        // A case without .status exits 0, one without .err prints nothing there (read as empty).
        const std::string status = test::read_file(base + ".status");
        const bool fails = !status.empty() && status != "0\n";
        std::vector<std::string> labels;
        std::stringstream args(test::read_file(path.string()));
        for (std::string label; std::getline(args, label);) {
            labels.push_back(label);
        }
        SCOPED_TRACE(name);
        ++seen;
        trace_reader reader;
        std::optional<trace_read_error> error;
        std::string label;
        std::uint64_t instructions = 0;
        // One reader serves all the files of a case, and the loop stops at the first error, so the
        // label kept is that of the failing file.
        for (const std::string& each : labels) {
            read_result result = read_all(reader, fixtures + each, static_cast<std::uint32_t>(labels.size()));
            for (const bytes& codes : result.codes) {
                instructions += codes.size();
            }
            if (result.error) {
                error = result.error;
                label = each;
                break;
            }
        }
        std::string out = test::read_file(base + ".out");
        std::string err = test::read_file(base + ".err");
        if (fails) {
            ASSERT_TRUE(error.has_value());
            // Block failures are compared with the case's .err file and the other errors with its
            // .out file. The label is the argument as written in the case, while the error's file
            // holds the full path.
            EXPECT_EQ(as_command_prints(*error, label), block_failure_code(error->code) == nullptr ? out : err);
            EXPECT_EQ(error->file, fixtures + label);
        } else {
            EXPECT_FALSE(error.has_value()) << error->message;
            EXPECT_NE(out.find("<th># instructions</th><td>" + std::to_string(instructions) + "</td>"),
                      std::string::npos);
        }
    }
    // Keeps the test from passing on an empty walk: if the cases moved or the filter above matched
    // nothing, the loop would check nothing.
    EXPECT_GE(seen, 19);
}

}  // namespace
}  // namespace redtrace
