// Tests of the block writer, the block reader and the byte totals.
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "blockstream/block_reader.h"
#include "blockstream/block_writer.h"
#include "blockstream/byte_totals.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/trace_bytes.h"

namespace redtrace {
namespace {

using test::bytes;

// Round-trips bytes through block_writer and block_reader on one temporary file, then gives the
// reader damaged blocks and the writer files that refuse data. A test calls open_file, writes with
// write_all, rewinds, and reads back with read_all_blocks. Writer and reader share one file
// position, so blocks just written can be read only after a rewind. Both also add to the same byte
// totals, which SetUp clears and tests with several rounds must clear themselves. Calls expected
// to end the process go through run_trapped, which hands back the exit, its status and the error
// text.
struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The position is left at 0, so the first read sees the content. An empty vector skips fwrite,
// since its data() may be null.
file_ptr file_with(const bytes& content)
{
    file_ptr file(std::tmpfile());
    if (!content.empty()) {
        std::fwrite(content.data(), 1, content.size(), file.get());
    }
    // Besides going back to the start, C requires a repositioning or a flush between writing and
    // reading on the same stream.
    std::rewind(file.get());
    return file;
}

// Reads the whole file wherever its position was and leaves the position at the end, so a test
// that reads blocks afterwards must rewind first.
bytes file_contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    bytes out;
    // An int, because a stored 0xff byte has to stay distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        out.push_back(static_cast<unsigned char>(c));
    }
    return out;
}

// Repeatable content with values 0 to 150. The i / 13 term shifts the sequence slowly so that it
// is not a plain short cycle: i = 22 gives (154 + 1) % 151 = 4.
bytes pattern(std::size_t size)
{
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>((i * 7 + i / 13) % 151);
    }
    return out;
}

// One file with a writer and a reader on it, the set-up every test here shares. Totals start at 0.
class BlockStream : public testing::Test {
protected:
    void SetUp() override { reset_byte_totals(); }

    // A new temporary file holding `content`, rewound, with a fresh writer and reader bound to it.
    std::FILE* open_file(const bytes& content = {})
    {
        // The assignment closes the file of an earlier call, so a pointer kept from that call is
        // dead. Writer and reader are therefore replaced along with it.
        file_ = file_with(content);
        writer_ = std::make_unique<block_writer>();
        writer_->file = file_.get();
        writer_->fill = 0;
        reader_ = std::make_unique<block_reader>();
        reader_->file = file_.get();
        return file_.get();
    }
    block_writer& writer() { return *writer_; }
    block_reader& reader() { return *reader_; }
    std::FILE* file() { return file_.get(); }

    // Writes `content` through block_put_byte, then flushes.
    void write_all(const bytes& content)
    {
        for (unsigned char byte : content) {
            block_put_byte(*writer_, byte);
        }
        // Sends out the last short block. With 12001 bytes, the final byte would otherwise stay
        // pending in the writer.
        block_flush(*writer_);
    }

    // Reads every block from the current position on; returns their contents.
    std::vector<bytes> read_all_blocks()
    {
        std::vector<bytes> blocks;
        // The end is told by the return value, not by produced: a block with empty content returns
        // true and is collected as an empty entry.
        while (block_read(*reader_)) {
            // Copied out, so that the collected contents do not depend on what the next block_read
            // does to the reader.
            blocks.emplace_back(reader_->data, reader_->data + reader_->produced);
        }
        // The call that finds the end must also clear produced, or a caller would see the size of
        // the previous block.
        EXPECT_EQ(reader_->produced, 0u);
        return blocks;
    }

private:
    file_ptr file_;
    std::unique_ptr<block_writer> writer_;
    std::unique_ptr<block_reader> reader_;
};

TEST_F(BlockStream, WriterCutsAt12000AndReaderReturnsTheSameBytes)
{
    struct cut_case {
        std::size_t size;
        std::vector<std::size_t> blocks;
    };
    // Each size is paired with the block sizes it must be cut into. The cases sit on both sides of
    // the limit: 12000 fills one block exactly, 12001 leaves 1 byte for a second, and 30000 gives
    // two full blocks and a rest of 6000.
    const std::vector<cut_case> cases = {
        {1, {1}}, {11999, {11999}}, {12000, {12000}}, {12001, {12000, 1}}, {30000, {12000, 12000, 6000}},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.size);
        // SetUp runs once for the whole loop, while the checks below expect absolute totals for
        // one case.
        reset_byte_totals();
        open_file();
        bytes content = pattern(c.size);
        write_all(content);
        EXPECT_EQ(writer().fill, 0u);
        // Kept before reading, because the reader will add its own share to this total.
        std::uint64_t written_physical = get_physical_bytes();
        EXPECT_EQ(get_logical_bytes(), c.size);

        // The stored lengths add up to the physical total: 8 bytes of framing per block.
        bytes stored = file_contents(file());
        EXPECT_EQ(stored.size(), written_physical + 8 * c.blocks.size());

        // file_contents has left the position at the end, where block_read would find no block.
        std::rewind(file());
        std::vector<bytes> blocks = read_all_blocks();
        ASSERT_EQ(blocks.size(), c.blocks.size());
        bytes joined;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].size(), c.blocks[i]);
            joined.insert(joined.end(), blocks[i].begin(), blocks[i].end());
        }
        EXPECT_EQ(joined, content);
        // Writer and reader add to the same totals.
        EXPECT_EQ(get_physical_bytes(), 2 * written_physical);
        // For 12001 bytes, the total is 12001 after writing and 24002 after reading.
        EXPECT_EQ(get_logical_bytes(), 2 * c.size);
    }
    reset_byte_totals();
    EXPECT_EQ(get_physical_bytes(), 0u);
    EXPECT_EQ(get_logical_bytes(), 0u);
}

TEST_F(BlockStream, FullBlockIsEmittedAtThe12000thByteAndFlushThenWritesNothing)
{
    open_file();
    for (int i = 0; i < 11999; ++i) {
        block_put_byte(writer(), 1);
    }
    // ftell also counts bytes still in the stdio buffer, so 0 shows that the writer has passed
    // nothing on, not merely that nothing has reached the disk.
    EXPECT_EQ(std::ftell(file()), 0);
    block_put_byte(writer(), 1);
    EXPECT_EQ(writer().fill, 0u);
    long after_block = std::ftell(file());
    // More than the 8 bytes of the length field, so compressed data was written as well.
    EXPECT_GT(after_block, 8);
    std::uint64_t physical = get_physical_bytes();
    // With nothing pending, a flush must not write an empty block: the reader would return it as a
    // block of its own.
    block_flush(writer());
    EXPECT_EQ(std::ftell(file()), after_block);
    EXPECT_EQ(get_physical_bytes(), physical);
    EXPECT_EQ(get_logical_bytes(), 12000u);
}

TEST_F(BlockStream, WrittenBlockIsExactlyWhatZlibCompressProduces)
{
    open_file();
    // 5000 bytes stay below the cut at 12000, so the file holds one block and can be compared with
    // a single make_block.
    bytes content = pattern(5000);
    write_all(content);
    EXPECT_EQ(file_contents(file()), test::make_block(content));
}

TEST_F(BlockStream, OverfullWriterFailsWithC1)
{
    open_file();
    // Set by hand, because block_put_byte emits at 12000 and so does not let fill get this far.
    writer().fill = 12001;
    test::trapped_run run = test::run_trapped([&] { block_emit(writer()); });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "\ncompress ERROR: c1\n");
    // The size is checked before anything is written, so not even a length field is left behind.
    EXPECT_EQ(file_contents(file()).size(), 0u);
}

TEST_F(BlockStream, WriteToFullDeviceFailsWithC3OrC4)
{
    // On Linux, this device can be opened for writing but fails writes as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Unbuffered, so the first fwrite itself reports the failure.
    std::setvbuf(full, nullptr, _IONBF, 0);
    open_file();
    // The fixture still owns the temporary file and closes it. The device is only lent to the
    // writer and is closed by hand below.
    writer().file = full;
    block_put_byte(writer(), 9);
    test::trapped_run run = test::run_trapped([&] { block_flush(writer()); });
    std::fclose(full);
    EXPECT_TRUE(run.exited);
    // c3 is the failure of the length field, which is the first thing a block writes, so the data
    // is not attempted.
    EXPECT_EQ(run.err, "\ncompress ERROR: c3\n");
    // A block that could not be written does not count towards the totals.
    EXPECT_EQ(get_physical_bytes(), 0u);
}

// The returning version reports the same failures without a word on standard error.
TEST_F(BlockStream, EmitResultReportsC1AndC3WithoutEndingTheProcess)
{
    file_ptr file(std::tmpfile());
    auto writer = std::make_unique<block_writer>();
    writer->file = file.get();
    writer->fill = 12001;
    status emit;
    test::trapped_run run = test::run_trapped([&] { emit = block_emit_result(*writer); });
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(emit.code, error_code::block_write_overfull);
    EXPECT_EQ(emit.message, "more than 12000 bytes pending (c1)");

    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::setvbuf(full, nullptr, _IONBF, 0);
    writer->file = full;
    // One pending byte is enough to make the writer attempt a block, and it is within the limit,
    // so the failure comes from the file.
    writer->fill = 1;
    run = test::run_trapped([&] { emit = block_emit_result(*writer); });
    std::fclose(full);
    EXPECT_FALSE(run.exited);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(emit.code, error_code::block_write_length);
    EXPECT_EQ(emit.message, "the block length was not written whole (c3)");
    // A failed emit keeps the pending byte instead of dropping it as a successful one does.
    EXPECT_EQ(writer->fill, 1u);
    EXPECT_EQ(get_physical_bytes(), 0u);
}

// One damaged stream and what both ways of reading must report for it. The code names the check
// that failed, and zlib_status stays Z_OK when the block was refused before zlib saw it. The err
// text is what block_read prints before it ends the process; next_block returns the code and
// status and prints nothing.
struct read_failure_case {
    const char* name;
    bytes stream;
    const char* code;
    int zlib_status;
    std::string err;
};

// Without this, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const read_failure_case& c, std::ostream* os)
{
    *os << c.name;
}

// Gives each case the fixture's file handling and cleared totals along with its parameter.
class BlockReadFailure : public BlockStream, public testing::WithParamInterface<read_failure_case> {};

TEST_P(BlockReadFailure, EndsTheProcessWithItsCode)
{
    const read_failure_case& c = GetParam();
    open_file(c.stream);
    test::trapped_run run = test::run_trapped([&] { block_read(reader()); });
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(get_physical_bytes(), 0u);
    EXPECT_EQ(get_logical_bytes(), 0u);
}

// The same blocks behind a good one through next_block, from a stdio stream and from a
// descriptor read ahead: a result, no exit, no totals.
TEST_P(BlockReadFailure, NextBlockReturnsItsCodeAndOffset)
{
    const read_failure_case& c = GetParam();
    bytes good = test::make_block({1, 2, 3});
    std::vector<unsigned char> buffer(3 * BLOCK_COMPRESSED_MAX);
    std::vector<unsigned char> dest(BLOCK_COMPRESSED_MAX);
    std::span<unsigned char, BLOCK_COMPRESSED_MAX> out(dest.data(), BLOCK_COMPRESSED_MAX);
    // One inflater serves both rounds. The first round ends on a failed block, so the good block
    // of the second also shows that a failure leaves the inflater usable.
    block_inflater_ptr inflater(block_inflater_new());
    for (bool from_stream : {true, false}) {
        SCOPED_TRACE(from_stream ? "stream" : "descriptor");
        open_file(test::concat({good, c.stream}));
        // The rewind in file_with also puts the descriptor's own offset at 0, so both kinds of
        // input begin at the good block.
        byte_input input = from_stream ? input_from_stream(file(), buffer.data(), buffer.size())
                                       : input_from_fd(fileno(file()), buffer.data(), buffer.size());
        test::trapped_run run = test::run_trapped([&] {
            block_result first = next_block(input, inflater.get(), out);
            EXPECT_EQ(first.kind, BLOCK_READ_DONE);
            EXPECT_EQ(first.produced, 3u);
            EXPECT_EQ(dest[2], 3);
            block_result second = next_block(input, inflater.get(), out);
            EXPECT_EQ(second.kind, BLOCK_READ_FAILED);
            EXPECT_STREQ(block_failure_code(second.code), c.code);
            EXPECT_EQ(second.zlib_status, c.zlib_status);
            // The offset is where the failing block starts, its length field included, and not the
            // place where reading or inflating stopped.
            EXPECT_EQ(second.offset, good.size());
        });
        EXPECT_FALSE(run.exited);
        EXPECT_EQ(run.err, "");
        // The good first block is not counted either: next_block leaves the totals alone.
        EXPECT_EQ(get_physical_bytes(), 0u);
    }
}

// Flips four bits of the middle byte and keeps the size, so a length field made from the result
// still fits. The data must not be empty.
bytes corrupt(bytes data)
{
    data[data.size() / 2] ^= 0x55;
    return data;
}

// The cases follow the order of the reader's checks. A length above 13213 is d1, data shorter than
// its length is d2, and data that zlib refuses is d3. Length 13213 therefore passes the first
// check and fails only as garbage. In content_13214 the stored data is small, but it inflates to
// one byte more than the reader has room for, hence the buffer error.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockReadFailure,
    testing::Values(read_failure_case{"length_13214", test::make_raw_block(13214, bytes(13214, 0)), "d1", Z_OK,
                                      "\ncompress ERROR: d1\n"},
                    read_failure_case{"length_huge", test::make_raw_block(~0ull, {}), "d1", Z_OK,
                                      "\ncompress ERROR: d1\n"},
                    read_failure_case{"data_truncated",
                                      [] {
                                          bytes block = test::make_block(pattern(100));
                                          // The length field still counts the removed byte, so the
                                          // read comes up one short.
                                          block.pop_back();
                                          return block;
                                      }(),
                                      "d2", Z_OK, "\ncompress ERROR: d2\n"},
                    read_failure_case{"length_13213_of_garbage", test::make_raw_block(13213, bytes(13213, 0xff)), "d3",
                                      Z_DATA_ERROR, "Z_ERROR: data error\n\ncompress ERROR: d3\n"},
                    read_failure_case{"length_0", test::make_raw_block(0, {}), "d3", Z_DATA_ERROR,
                                      "Z_ERROR: data error\n\ncompress ERROR: d3\n"},
                    read_failure_case{"corrupt_data",
                                      [] {
                                          bytes data = corrupt(test::zlib_compress(pattern(3000)));
                                          // The length matches the damaged data, so the first two
                                          // checks pass and only zlib can notice.
                                          return test::make_raw_block(data.size(), data);
                                      }(),
                                      "d3", Z_DATA_ERROR, "Z_ERROR: data error\n\ncompress ERROR: d3\n"},
                    read_failure_case{"stream_cut_short",
                                      [] {
                                          bytes data = test::zlib_compress(pattern(3000));
                                          // A zlib stream ends in a 4-byte checksum, so cutting 5
                                          // bytes also removes the last byte of the deflate data.
                                          // The length field is made from the shortened data,
                                          // which keeps this from being a d2 case.
                                          data.resize(data.size() - 5);
                                          return test::make_raw_block(data.size(), data);
                                      }(),
                                      "d3", Z_DATA_ERROR, "Z_ERROR: data error\n\ncompress ERROR: d3\n"},
                    read_failure_case{"content_13214", test::make_block(bytes(13214, 3)), "d3", Z_BUF_ERROR,
                                      "Z_ERROR: buffer error\n\ncompress ERROR: d3\n"}),
    [](const testing::TestParamInfo<read_failure_case>& param_info) { return std::string(param_info.param.name); });

TEST_F(BlockStream, OversizedLengthFailsBeforeAnyDataIsRead)
{
    open_file(test::make_raw_block(13214, bytes(100, 0)));
    test::trapped_run run = test::run_trapped([&] { block_read(reader()); });
    EXPECT_TRUE(run.exited);
    // Only the length field has been consumed. Had the reader tried the data first, the position
    // would be past 8 and the 100 bytes present would have made it a short read.
    EXPECT_EQ(std::ftell(file()), 8);
}

TEST_F(BlockStream, ContentOfExactly13213BytesIsReadWhole)
{
    bytes content = pattern(13213);
    bytes block = test::make_block(content);
    // Without the 8 bytes of framing this is the compressed size. It has to be within the length
    // limit, so that what is tried here is the limit on the content.
    ASSERT_LE(block.size() - 8, 13213u);
    open_file(block);
    std::vector<bytes> blocks = read_all_blocks();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], content);
}

TEST_F(BlockStream, EmptyContentIsABlockNotTheEndOfStream)
{
    bytes empty_block = test::make_block({});
    bytes stream = test::concat({test::make_block({1, 2}), empty_block, test::make_block({3})});
    open_file(stream);
    ASSERT_TRUE(block_read(reader()));
    EXPECT_EQ(reader().produced, 2u);
    std::uint64_t physical = get_physical_bytes();
    std::uint64_t logical = get_logical_bytes();
    ASSERT_TRUE(block_read(reader()));
    EXPECT_EQ(reader().produced, 0u);
    // Even empty content has a zlib header and checksum, so the physical total grows while the
    // logical one stays.
    EXPECT_EQ(get_physical_bytes(), physical + (empty_block.size() - 8));
    EXPECT_EQ(get_logical_bytes(), logical);
    ASSERT_TRUE(block_read(reader()));
    EXPECT_EQ(reader().produced, 1u);
    EXPECT_FALSE(block_read(reader()));
}

TEST_F(BlockStream, PartialLengthFieldIsTheEndOfStreamAndLeavesTheCallerAFollowingField)
{
    // The length field takes 8 bytes, so 0 to 7 bytes are either a plain end or a field cut short,
    // and both end the stream without an error.
    for (std::size_t stray = 0; stray < 8; ++stray) {
        SCOPED_TRACE(stray);
        open_file(bytes(stray, 0));
        EXPECT_FALSE(block_read(reader()));
        EXPECT_EQ(reader().produced, 0u);
        EXPECT_EQ(get_physical_bytes(), 0u);
    }
    // A block is consumed exactly: the owner's own field right behind it is intact.
    bytes stream = test::make_block({5, 6, 7});
    test::append_u32(stream, 0xdeadbeef);
    open_file(stream);
    ASSERT_TRUE(block_read(reader()));
    unsigned char field[4];
    ASSERT_EQ(std::fread(field, 1, 4, file()), 4u);
    // The field is stored low byte first: ef be ad de. One byte too many taken by block_read would
    // shift this.
    EXPECT_EQ(field[0], 0xef);
    EXPECT_EQ(field[3], 0xde);
}

}  // namespace
}  // namespace redtrace
