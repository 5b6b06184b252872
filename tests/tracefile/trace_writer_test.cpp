// Tests of the trace writer: files it writes read back through the trace-report command, block
// by block through zlib, and every misuse and I/O failure comes back as a status.
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "blockstream/block_format.h"
#include "common/names.h"
#include "tracefile/trace_format.h"
#include "tracefile/trace_writer.h"

#ifndef TRACE_REPORT_PATH
#error "TRACE_REPORT_PATH names the trace-report binary"
#endif

namespace redtrace {
namespace {

using codes = std::vector<std::uint8_t>;

// One record to be written, and also what the checks expect to read back for it.
struct record_plan {
    std::uint32_t peer;
    codes content;
};

// The running test's name is part of the path, so tests using the same short name do not overwrite
// each other's files. Within one test the same name gives the same path again.
std::string temp_path(const std::string& name)
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return testing::TempDir() + "redtrace_writer_" + info->name() + "_" + name;
}

// Execution codes of a loop with some noise, all in 0..150.
codes loop_codes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    // The repeated body has 1 to 9 codes. The generator's sequence is fixed by the standard, so a
    // seed gives the same codes on every run.
    codes body(1 + rng() % 9);
    for (auto& c : body) {
        c = static_cast<std::uint8_t>(rng() % EXEC_CODE_LIMIT);
    }
    body[0] = EXEC_MOV_I;
    codes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        // About one code in 50 is replaced by a random one; the rest repeat the body, which
        // compresses well.
        out[i] = rng() % 50 == 0 ? static_cast<std::uint8_t>(rng() % EXEC_CODE_LIMIT) : body[i % body.size()];
    }
    // Puts at least one djn.f in the record, so that both counts of the matrix have something to
    // show. With a single code the middle is also the first place, and that code is left as it is.
    if (size > 1) {
        out[size / 2] = EXEC_DJN_F;
    }
    return out;
}

// Codes drawn independently have no repeats for zlib to use, so their blocks stay large, in
// contrast to those of loop_codes.
codes random_codes(std::size_t size, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    codes out(size);
    for (auto& c : out) {
        c = static_cast<std::uint8_t>(rng() % EXEC_CODE_LIMIT);
    }
    return out;
}

// Returns what the command writes to standard output; its standard error is not captured. When the
// command cannot be started, the exit status is left untouched, which is why callers set it to -1
// beforehand.
std::string run_command(const std::string& command, int* exit_status)
{
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        out.append(buffer.data(), n);
    }
    // Called only after the output is read to its end, so the command is not cut off while
    // writing. It waits for the command, and death by a signal becomes -1, which no normal exit
    // gives.
    int status = pclose(pipe);
    *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Writes a whole trace file through the writer's own calls. An ASSERT that fails here leaves only
// this helper, not the calling test, which goes on and checks whatever file is there.
void write_trace(const std::string& path, std::uint32_t warrior, const std::vector<record_plan>& records)
{
    trace_writer writer;
    ASSERT_TRUE(trace_writer_open(writer, path.c_str(), warrior).ok());
    for (const record_plan& r : records) {
        ASSERT_TRUE(trace_writer_begin_record(writer, r.peer).ok());
        // in pieces, as a producer would hand them over
        std::size_t at = 0;
        while (at < r.content.size()) {
            // Piece sizes vary from 1 to 5000 and are fixed by the position: the first three are
            // 1, 2920 and 1400. At least one code is taken each time, so the loop ends, and long
            // records cross the 12000-code block limit in the middle of a piece.
            std::size_t piece = std::min<std::size_t>(r.content.size() - at, 1 + (at * 7919) % 5000);
            status s = trace_writer_add_codes(writer, std::span(r.content).subspan(at, piece));
            ASSERT_TRUE(s.ok()) << s.message;
            at += piece;
        }
        ASSERT_TRUE(trace_writer_end_record(writer).ok());
    }
    // Close is checked like the other calls because data still buffered may fail to reach the file
    // only now.
    status closed = trace_writer_close(writer);
    ASSERT_TRUE(closed.ok()) << closed.message;
}

// A file that cannot be opened is recorded as a test failure and read as empty.
codes read_file(const std::string& path)
{
    codes out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot open " << path;
        return out;
    }
    // An int and not a byte, so that the byte 255 stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    std::fclose(file);
    return out;
}

// Reads a little-endian number by going from its highest byte down: the bytes 10 and 1 at width 2
// give 1 x 256 + 10 = 266. The caller must make sure that width bytes exist at that position.
std::uint64_t le(const codes& bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

// Walks the file with zlib alone: every block is one stream uncompress() accepts, of at most
// 12000 bytes of content and at most 13213 compressed; the records hold exactly `records`.
// Returns the sum of the compressed lengths.
std::uint64_t check_blocks_with_zlib(const std::string& path, std::uint32_t warrior,
                                     const std::vector<record_plan>& records)
{
    codes file = read_file(path);
    EXPECT_GE(file.size(), 4u);
    EXPECT_EQ(le(file, 0, 4), warrior);
    std::size_t at = 4;
    std::uint64_t physical = 0;
    for (const record_plan& r : records) {
        EXPECT_EQ(le(file, at, 4), r.peer);
        EXPECT_EQ(le(file, at + 4, 4), r.content.size());
        at += 8;
        codes gathered;
        // The body runs before the test, so a record of length 0 still has its one empty block
        // read and stepped over. Otherwise the next record's peer would be read from that block's
        // length.
        do {
            std::uint64_t length = le(file, at, 8);
            EXPECT_LE(length, BLOCK_COMPRESSED_MAX);
            EXPECT_LE(at + 8 + length, file.size());
            // The EXPECT lines above record a failure but do not stop, so the same conditions are
            // tested again to leave before data past the end of the file is used.
            if (length > BLOCK_COMPRESSED_MAX || at + 8 + length > file.size()) {
                return physical;
            }
            // One byte more than a block may hold: a block of 12001 bytes then inflates fully and
            // is caught by the size check below, not just by a zlib buffer error.
            codes content(BLOCK_DATA_SIZE + 1);
            // Goes in as the room available and comes back as the number of bytes produced.
            uLongf produced = content.size();
            EXPECT_EQ(uncompress(content.data(), &produced, file.data() + at + 8, length), Z_OK);
            EXPECT_LE(produced, BLOCK_DATA_SIZE);
            gathered.insert(gathered.end(), content.begin(), content.begin() + static_cast<long>(produced));
            at += 8 + length;
            // Only the compressed bytes are summed, not the 8-byte lengths, to match what the page
            // calls physical bytes.
            physical += length;
        } while (gathered.size() < r.content.size());
        EXPECT_EQ(gathered, r.content);
    }
    // Nothing may follow the last record.
    EXPECT_EQ(at, file.size());
    return physical;
}

// What trace-report's page must show for these files: the counts computed here directly.
struct expected_page {
    std::vector<std::array<std::uint64_t, 2>> matrix;  // [w * n + peer] = {djn_f, mov_i}
    std::array<std::uint64_t, EXEC_CODE_LIMIT> histogram{};
    std::uint64_t count = 0;
    // The sum of all code values. The plans hold 220337 codes of at most 150, about 33 million at
    // the most, so 32 bits are enough.
    std::uint32_t checksum = 0;
    std::uint64_t physical = 0;
};

// Builds the row with its closing tags, so a search for 100 does not match a cell that shows 1000.
std::string summary_cell(const std::string& name, std::uint64_t value)
{
    return "<tr><th>" + name + "</th><td>" + std::to_string(value) + "</td></tr>\n";
}

TEST(TraceWriter, FilesReadBackThroughTraceReportWithTheSameCounts)
{
    // lengths 0 first, middle and last; 1; one block exactly; one byte more; the largest record
    const std::vector<std::vector<record_plan>> plans = {
        {{1, {}},
         {0, loop_codes(1, 1)},
         {2, loop_codes(12000, 2)},
         {1, {}},
         {1, loop_codes(12001, 3)},
         {0, loop_codes(80000, 4)},
         {2, {}}},
        {{0, random_codes(80000, 5)}, {1, {}}, {2, random_codes(12001, 6)}, {0, loop_codes(333, 7)}},
        {{2, {}}, {0, loop_codes(24000, 8)}, {1, random_codes(1, 9)}},
    };
    // The number of files is also the number of warriors, so each peer in the plans must be below
    // it.
    const std::uint32_t n = static_cast<std::uint32_t>(plans.size());
    expected_page want;
    // A square matrix stored row by row: with n = 3, warrior 1 against peer 2 is element 1 x 3 + 2
    // = 5.
    want.matrix.assign(n * n, {0, 0});
    std::string command = TRACE_REPORT_PATH;
    for (std::uint32_t w = 0; w < n; ++w) {
        std::string path = temp_path(std::string("w").append(std::to_string(w)).append(".trc"));
        write_trace(path, w, plans[w]);
        want.physical += check_blocks_with_zlib(path, w, plans[w]);
        // Files are named on the command line in the order of their warrior index, so that file w
        // carries index w.
        command += " " + path;
        for (const record_plan& r : plans[w]) {
            for (std::uint8_t c : r.content) {
                want.histogram[c] += 1;
                want.count += 1;
                want.checksum += c;
                // Each comparison adds 1 or 0, so a code that is neither of the two leaves the
                // matrix unchanged but still counts in the histogram and the sums.
                want.matrix[w * n + r.peer][0] += c == EXEC_DJN_F;
                want.matrix[w * n + r.peer][1] += c == EXEC_MOV_I;
            }
        }
    }
    int exit_status = -1;
    std::string page = run_command(command, &exit_status);
    ASSERT_EQ(exit_status, 0) << page;

    for (std::uint32_t w = 0; w < n; ++w) {
        std::string row;
        for (std::uint32_t peer = 0; peer < n; ++peer) {
            row += "<td>djn.f:&nbsp;" + std::to_string(want.matrix[w * n + peer][0]) + "<br/>mov.i:&nbsp;" +
                   std::to_string(want.matrix[w * n + peer][1]) + "</td>";
        }
        // Looking for the cells together with the end of the row pins down their order and that no
        // further cell follows; what stands before them in the row is left open.
        EXPECT_NE(page.find(row + "</tr>"), std::string::npos) << "matrix row " << w;
    }
    std::string frequencies;
    // The rows are expected by opcode and then by modifier, with pairs that never ran left out.
    for (unsigned opcode = 0; opcode < OPCODE_COUNT; ++opcode) {
        for (unsigned modifier = 0; modifier < MODIFIER_COUNT; ++modifier) {
            std::uint64_t count = want.histogram[exec_code(opcode, modifier)];
            if (count != 0) {
                frequencies += "<tr><th>" + std::string(opcode_names[opcode]) + "</th><th>" +
                               std::string(modifier_names[modifier]) + "</th><td>" + std::to_string(count) +
                               "</td></tr>\n";
            }
        }
    }
    // The table is matched from its heading to its closing tag, so one row missing, added or out
    // of order makes the search fail.
    EXPECT_NE(page.find("<h2>Opcode Execution Frequency</h2><table border=\"1\">\n" + frequencies + "</table>"),
              std::string::npos);
    EXPECT_NE(page.find(summary_cell("# instructions", want.count)), std::string::npos);
    EXPECT_NE(page.find(summary_cell("checksum", want.checksum)), std::string::npos);
    EXPECT_NE(page.find(summary_cell("physical bytes", want.physical)), std::string::npos);
    // A code takes one byte before compression, so the logical bytes equal the number of
    // instructions.
    EXPECT_NE(page.find(summary_cell("logical bytes", want.count)), std::string::npos);
}

// A record of length 0 written anywhere but last carries one empty block, so the record after
// it still reads.
TEST(TraceWriter, ZeroLengthRecordCarriesOneEmptyBlock)
{
    std::vector<unsigned char> out;
    ASSERT_TRUE(trace_encode_record(7, {}, out).ok());
    // The peer and record length take 4 bytes each and the block length 8, so even a record
    // without codes has 16 bytes before its compressed data. The reads below rely on this.
    ASSERT_GE(out.size(), 16u);
    codes bytes(out.begin(), out.end());
    EXPECT_EQ(le(bytes, 0, 4), 7u);
    EXPECT_EQ(le(bytes, 4, 4), 0u);
    std::uint64_t length = le(bytes, 8, 8);
    // The one block must end exactly where the output ends, which rules out a second block.
    ASSERT_EQ(out.size(), 16 + length);
    // There is room for 16 bytes although none are expected, so a block with a little content
    // would show up in the count and not as a buffer error.
    unsigned char content[16];
    uLongf produced = sizeof content;
    EXPECT_EQ(uncompress(content, &produced, out.data() + 16, length), Z_OK);
    EXPECT_EQ(produced, 0u);
}

// The encoder checks codes a group at a time by their high bits (64 codes; the cases hold for
// any group size that divides 64): valid codes of 128 and more must pass, and the first bad code
// must be the one named wherever it falls in a group or in the codes after the last whole group.
TEST(TraceWriter, EncoderNamesTheFirstBadCode)
{
    struct check_case {
        const char* name;
        codes record;
        int bad;  // the code the message names, or -1 when the record is good
    };
    constexpr std::size_t group = 64;
    // Three whole groups and 21 codes more, 213 in all, so the codes after the last whole group
    // are covered too.
    codes high(3 * group + 21);
    for (std::size_t i = 0; i < high.size(); ++i) {
        high[i] = static_cast<std::uint8_t>(130 + i % 21);  // 130 .. 150
    }
    codes late_in_group = high;
    // Both bad codes fall in the second group. The one named must be 200, which comes first, and
    // not 151, which is smaller.
    late_in_group[group + 7] = 200;
    late_in_group[group + 13] = 151;
    codes in_tail = high;
    // Index 212, the very last code of the record.
    in_tail[3 * group + 20] = 255;
    // The filler 3 has its high bit clear, so the one bad code is alone in its group in having
    // that bit set.
    codes last_of_group(2 * group + 8, 3);
    last_of_group[group - 1] = 151;
    codes first_of_group(2 * group + 8, 3);
    first_of_group[group] = 255;
    // The valid 150 sets the high bit in the first group without being an error, and the check
    // must still go on to find the 160 in the second.
    codes after_high_group = loop_codes(2 * group, 1);
    after_high_group[3] = 150;
    after_high_group[group + 40] = 160;
    const check_case cases[] = {
        {"valid codes 130 to 150", high, -1},
        {"the last code of a group, before another bad one", late_in_group, 200},
        {"past the last whole group", in_tail, 255},
        {"alone as the last code of a group", last_of_group, 151},
        {"alone as the first code of a group", first_of_group, 255},
        {"a group after one with a valid high code", after_high_group, 160},
        {"fewer codes than a group", {5, 151, 200}, 151},
    };
    for (const check_case& c : cases) {
        std::vector<unsigned char> out;
        status s = trace_encode_record(0, c.record, out);
        if (c.bad < 0) {
            EXPECT_TRUE(s.ok()) << c.name << ": " << s.message;
        } else {
            EXPECT_EQ(s.code, error_code::trace_write_bad_code) << c.name;
            EXPECT_EQ(s.message, "execution code " + std::to_string(c.bad) + " is above 150") << c.name;
        }
    }
}

// One way of calling the writer wrongly, with the code that the last call must return.
struct misuse_case {
    const char* name;
    error_code code;
    // runs on an open writer; returns the status that must fail
    status (*act)(trace_writer&);
};

const misuse_case misuse_cases[] = {
    {"an 80001st code in one call", error_code::trace_write_too_long,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         // One code above the limit of 80000, handed over in a single call.
         codes many(MAX_RECORD_LENGTH + 1, 3);
         return trace_writer_add_codes(w, many);
     }},
    {"an 80001st code after 80000", error_code::trace_write_too_long,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         codes full(MAX_RECORD_LENGTH, 3);
         status s = trace_writer_add_codes(w, full);
         // If the 80000 allowed codes are themselves refused, the case returns the code ok with a
         // message. That cannot equal the expected code, so the test fails and prints the reason.
         return s.ok() ? trace_writer_add_code(w, 3) : status_error(error_code::ok, "80000 codes were refused");
     }},
    {"code 151", error_code::trace_write_bad_code,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         // The lowest value that is not a valid code.
         return trace_writer_add_code(w, 151);
     }},
    {"code 255 among good ones", error_code::trace_write_bad_code,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         // 150 is still valid, so the refusal must come from the 255 between good codes.
         codes some = {0, 150, 255, 1};
         return trace_writer_add_codes(w, some);
     }},
    {"codes outside a record", error_code::trace_write_state,
     [](trace_writer& w) { return trace_writer_add_code(w, 1); }},
    {"end without begin", error_code::trace_write_state, [](trace_writer& w) { return trace_writer_end_record(w); }},
    {"begin inside a record", error_code::trace_write_state,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         return trace_writer_begin_record(w, 1);
     }},
    {"close with a record open", error_code::trace_write_state,
     [](trace_writer& w) {
         (void)trace_writer_begin_record(w, 0);
         (void)trace_writer_add_code(w, 5);
         // The record has a code in it but was never ended, so close must report that instead of
         // completing the record.
         return trace_writer_close(w);
     }},
};

// Every misuse is refused with its code, and what was written before it still reads as a
// good trace file holding only the complete records.
TEST(TraceWriter, MisuseIsRefusedWithItsCodeAndTheFileStaysGood)
{
    for (const misuse_case& c : misuse_cases) {
        // The cases share one path, so each open must start the file afresh: the check below
        // allows only this case's record.
        std::string path = temp_path("misuse.trc");
        trace_writer writer;
        ASSERT_TRUE(trace_writer_open(writer, path.c_str(), 0).ok());
        // One complete record comes before each misuse; it is the only one that may be in the file
        // afterwards.
        codes first = loop_codes(100, 1);
        ASSERT_TRUE(trace_writer_begin_record(writer, 0).ok());
        ASSERT_TRUE(trace_writer_add_codes(writer, first).ok());
        ASSERT_TRUE(trace_writer_end_record(writer).ok());
        status s = c.act(writer);
        EXPECT_EQ(s.code, c.code) << c.name << ": " << s.message;
        EXPECT_FALSE(s.message.empty()) << c.name;
        (void)trace_writer_close(writer);
        // Nothing of the refused or unfinished record may have reached the file, as the walk
        // requires the file to end right after the first record.
        check_blocks_with_zlib(path, 0, {{0, first}});
        int exit_status = -1;
        std::string page = run_command(std::string(TRACE_REPORT_PATH) + " " + path, &exit_status);
        EXPECT_EQ(exit_status, 0) << c.name << ": " << page;
        EXPECT_NE(page.find(summary_cell("# instructions", 100)), std::string::npos) << c.name;
    }
}

// A producer that encodes on several threads hands finished records to a writer on a stream it
// owns: the bytes are the same as the writer's own, and close flushes but leaves the stream open.
TEST(TraceWriter, EncodedRecordsOnAnAttachedStreamEqualTheWritersOwn)
{
    // A record of two blocks, an empty one and a short one, so the comparison covers several
    // blocks and the empty block as well.
    const std::vector<record_plan> records = {{1, loop_codes(15000, 3)}, {0, {}}, {1, random_codes(7, 4)}};
    std::string own = temp_path("own.trc");
    write_trace(own, 1, records);

    std::string attached = temp_path("attached.trc");
    std::FILE* stream = std::fopen(attached.c_str(), "wb");
    ASSERT_NE(stream, nullptr);
    trace_writer writer;
    ASSERT_TRUE(trace_writer_attach(writer, stream, "attached", 1).ok());
    for (const record_plan& r : records) {
        std::vector<unsigned char> encoded = {0xAB};  // appended to, not replaced
        ASSERT_TRUE(trace_encode_record(r.peer, r.content, encoded).ok());
        ASSERT_EQ(encoded[0], 0xAB);
        // The marker byte in front is skipped, since the writer must be given exactly the bytes of
        // the record.
        ASSERT_TRUE(trace_writer_write_encoded(writer, std::span(encoded).subspan(1)).ok());
    }
    ASSERT_TRUE(trace_writer_close(writer).ok());
    // Writing one more byte shows that close left the stream usable. The byte is taken off again
    // before the two files are compared.
    EXPECT_EQ(std::fputc('!', stream), '!') << "the attached stream was closed";
    // The test opened the stream and so closes it, which must happen before the file is read, or
    // buffered bytes could be missing.
    std::fclose(stream);
    codes written = read_file(attached);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), '!');
    written.pop_back();
    EXPECT_EQ(written, read_file(own));
}

TEST(TraceWriter, FileThatCannotBeCreatedIsAnOpenError)
{
    // The slash makes the first part of the name a directory that does not exist, so the file
    // cannot be created.
    std::string path = temp_path("no-such-directory/w.trc");
    trace_writer writer;
    status s = trace_writer_open(writer, path.c_str(), 0);
    EXPECT_EQ(s.code, error_code::trace_write_open);
    EXPECT_EQ(s.message, path + ": cannot create: No such file or directory");
    // A failed open leaves the writer closed, so a later call is refused as out of order and not
    // tried.
    EXPECT_EQ(trace_writer_begin_record(writer, 0).code, error_code::trace_write_state);
}

TEST(TraceWriter, FullDeviceIsAnIoErrorAtTheLatestOnClose)
{
    // /dev/full opens normally but fails each write with "No space left on device". Systems
    // without it skip the test.
    std::FILE* probe = std::fopen("/dev/full", "wb");
    if (probe == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::fclose(probe);
    // Ten codes can sit in a buffer until close, while 80000 random ones make several large blocks
    // and can fail earlier. Either moment is accepted.
    for (std::size_t size : {std::size_t{10}, std::size_t{80000}}) {
        trace_writer writer;
        status s = trace_writer_open(writer, "/dev/full", 0);
        if (s.ok()) {
            s = trace_writer_begin_record(writer, 0);
        }
        if (s.ok()) {
            s = trace_writer_add_codes(writer, random_codes(size, 3));
        }
        if (s.ok()) {
            s = trace_writer_end_record(writer);
        }
        status closed = trace_writer_close(writer);
        // The first call that failed decides the status to check; close is used only when all the
        // calls before it succeeded.
        status failure = s.ok() ? closed : s;
        EXPECT_EQ(failure.code, error_code::trace_write_io) << size;
        EXPECT_NE(failure.message.find("/dev/full: write failed: No space left on device"), std::string::npos)
            << failure.message;
        // close always fails after a failed write, and leaves the writer closed
        EXPECT_FALSE(closed.ok()) << size;
        EXPECT_EQ(trace_writer_begin_record(writer, 0).code, error_code::trace_write_state);
    }
}

}  // namespace
}  // namespace redtrace
