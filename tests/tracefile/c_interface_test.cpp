// Tests of the C interface's writer: error codes and messages, and handles after a failure.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tracefile/redtrace_trace.h"

namespace {

// The tests drive the C writer and reader through their handles and check the return code of each
// step, along with the message that redtrace_error_message gives after a failure. A writer goes
// through open, begin record, add codes, end record and close; a reader is opened on the finished
// file and asked for records until none is left. File names carry the running test's name, so
// tests do not share files.
std::string temp_path(const std::string& name)
{
    return testing::TempDir() + "redtrace_c_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           name;
}

TEST(CInterface, OpenFailureGivesNoHandleAndAMessage)
{
    // A non-null start value shows that the failed open itself sets the handle to null.
    redtrace_writer* writer = reinterpret_cast<redtrace_writer*>(1);
    // The slash makes the last part a file in a directory that does not exist, so creating it
    // fails.
    std::string path = temp_path("missing/w.trc");
    EXPECT_EQ(redtrace_writer_open(path.c_str(), 0, &writer), REDTRACE_ERROR_OPEN);
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(std::string(redtrace_error_message()), path + ": cannot create: No such file or directory");
    EXPECT_EQ(redtrace_writer_open(nullptr, 0, &writer), REDTRACE_ERROR_ARGUMENT);
    EXPECT_EQ(redtrace_writer_close(nullptr), REDTRACE_OK);
}

TEST(CInterface, MisuseReturnsItsCode)
{
    redtrace_writer* writer = nullptr;
    ASSERT_EQ(redtrace_writer_open(temp_path("w.trc").c_str(), 1, &writer), REDTRACE_OK);
    const std::uint8_t bad[] = {1, 151};
    const std::uint8_t good[] = {22, 24};
    // Codes can be added and a record ended only while a record is open.
    EXPECT_EQ(redtrace_writer_add_codes(writer, good, 2), REDTRACE_ERROR_STATE);
    EXPECT_EQ(redtrace_writer_end_record(writer), REDTRACE_ERROR_STATE);
    EXPECT_EQ(redtrace_writer_begin_record(writer, 0), REDTRACE_OK);
    // The first code is valid and the second is one above the limit of 150. The failure does not
    // end the record: the good codes are still accepted further down.
    EXPECT_EQ(redtrace_writer_add_codes(writer, bad, 2), REDTRACE_ERROR_BAD_CODE);
    EXPECT_NE(std::string(redtrace_error_message()).find("execution code 151 is above 150"), std::string::npos);
    EXPECT_EQ(redtrace_writer_add_codes(writer, nullptr, 1), REDTRACE_ERROR_ARGUMENT);
    // A null pointer is fine when the count is 0, which is what an empty vector may pass.
    EXPECT_EQ(redtrace_writer_add_codes(writer, nullptr, 0), REDTRACE_OK);
    EXPECT_EQ(redtrace_writer_add_codes(writer, good, 2), REDTRACE_OK);
    // The first record is still open, so neither a second begin nor the close succeeds.
    EXPECT_EQ(redtrace_writer_begin_record(writer, 0), REDTRACE_ERROR_STATE);
    EXPECT_EQ(redtrace_writer_close(writer), REDTRACE_ERROR_STATE);
    EXPECT_EQ(redtrace_writer_begin_record(nullptr, 0), REDTRACE_ERROR_ARGUMENT);
}

TEST(CInterface, FullDeviceIsAnIoError)
{
    redtrace_writer* writer = nullptr;
    // This device opens normally but refuses written data for lack of space, so the error can only
    // come up later.
    if (redtrace_writer_open("/dev/full", 0, &writer) != REDTRACE_OK) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::uint8_t codes[] = {1, 2, 3};
    EXPECT_EQ(redtrace_writer_begin_record(writer, 0), REDTRACE_OK);
    EXPECT_EQ(redtrace_writer_add_codes(writer, codes, 3), REDTRACE_OK);
    EXPECT_EQ(redtrace_writer_end_record(writer), REDTRACE_OK);  // still in the stream's buffer
    // Closing pushes the buffered bytes out, so the write error first shows here; callers must
    // check the result of close too.
    EXPECT_EQ(redtrace_writer_close(writer), REDTRACE_ERROR_IO);
    EXPECT_EQ(std::string(redtrace_error_message()), "/dev/full: write failed: No space left on device");
}

// What the C writer wrote, the C reader gives back, record by record.
TEST(CInterface, ReaderGivesBackWhatTheWriterWrote)
{
    std::string path = temp_path("round.trc");
    redtrace_writer* writer = nullptr;
    ASSERT_EQ(redtrace_writer_open(path.c_str(), 2, &writer), REDTRACE_OK);
    // Covers empty records at both ends, the highest valid code 150, and 12001 codes, one more
    // than a block of 12000 holds.
    std::vector<std::vector<std::uint8_t>> records = {{}, {22, 24, 150}, std::vector<std::uint8_t>(12001, 7), {}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Peers run 0, 1, 2, 0, all below the file count of 3 given to the reader.
        ASSERT_EQ(redtrace_writer_begin_record(writer, static_cast<std::uint32_t>(i % 3)), REDTRACE_OK);
        ASSERT_EQ(redtrace_writer_add_codes(writer, records[i].data(), records[i].size()), REDTRACE_OK);
        ASSERT_EQ(redtrace_writer_end_record(writer), REDTRACE_OK);
    }
    ASSERT_EQ(redtrace_writer_close(writer), REDTRACE_OK);

    redtrace_reader* reader = nullptr;
    ASSERT_EQ(redtrace_reader_open(path.c_str(), 3, &reader), REDTRACE_OK) << redtrace_error_message();
    EXPECT_EQ(redtrace_reader_warrior_index(reader), 2u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        redtrace_record record{};
        int has_record = 0;
        ASSERT_EQ(redtrace_reader_next(reader, &record, &has_record), REDTRACE_OK) << redtrace_error_message();
        ASSERT_EQ(has_record, 1) << i;
        EXPECT_EQ(record.peer_index, i % 3);
        EXPECT_EQ(std::vector<std::uint8_t>(record.codes, record.codes + record.count), records[i]) << i;
    }
    redtrace_record record{};
    // Starting at 1 shows that the reader clears the flag. The end of the file is not an error:
    // the call returns OK with has_record 0.
    int has_record = 1;
    EXPECT_EQ(redtrace_reader_next(reader, &record, &has_record), REDTRACE_OK);
    EXPECT_EQ(has_record, 0);
    redtrace_reader_close(reader);
}

TEST(CInterface, ReaderFailuresCarryTheirCodeAndMessage)
{
    std::string path = temp_path("bad.trc");
    redtrace_writer* writer = nullptr;
    ASSERT_EQ(redtrace_writer_open(path.c_str(), 0, &writer), REDTRACE_OK);
    const std::uint8_t codes[] = {1};
    // The writer is never told how many files there are, so it accepts peer 5. The reader is
    // opened for 1 file and rejects the record when it reaches it.
    ASSERT_EQ(redtrace_writer_begin_record(writer, 5), REDTRACE_OK);
    ASSERT_EQ(redtrace_writer_add_codes(writer, codes, 1), REDTRACE_OK);
    ASSERT_EQ(redtrace_writer_end_record(writer), REDTRACE_OK);
    ASSERT_EQ(redtrace_writer_close(writer), REDTRACE_OK);

    redtrace_reader* reader = nullptr;
    // Opening succeeds because the bad peer index sits in a record, not in the header.
    ASSERT_EQ(redtrace_reader_open(path.c_str(), 1, &reader), REDTRACE_OK);
    redtrace_record record{};
    int has_record = 1;
    EXPECT_EQ(redtrace_reader_next(reader, &record, &has_record), REDTRACE_ERROR_FORMAT);
    EXPECT_EQ(has_record, 0);
    EXPECT_EQ(std::string(redtrace_error_message()), path + ": peer index 5 is not below the 1 trace file (x9)");
    redtrace_reader_close(reader);

    std::string missing = temp_path("missing.trc");
    // As with the writer, a failed open must replace this value with null.
    reader = reinterpret_cast<redtrace_reader*>(1);
    EXPECT_EQ(redtrace_reader_open(missing.c_str(), 1, &reader), REDTRACE_ERROR_OPEN);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(std::string(redtrace_error_message()), missing + ": cannot open: No such file or directory (x3)");
    // Closing a null reader is allowed, so cleanup after a failed open needs no check.
    redtrace_reader_close(nullptr);
}

}  // namespace
