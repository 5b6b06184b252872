// Reading a named file once: regular files only, never waiting on a FIFO, never past the cap.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/file_bytes.h"

namespace redtrace {
namespace {

namespace fs = std::filesystem;

// Runs read_file_bytes on files made in a fresh temporary folder, which SetUp creates and TearDown
// removes with all it holds. The tests fix when a path is accepted, which message a refusal
// carries and what is left in the output string.
class FileBytes : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the string must be writable and holds the real
        // folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "file-bytes-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    fs::path folder;
};

TEST_F(FileBytes, ARegularFileIsReadWholeUpToTheCap)
{
    // The explicit length keeps the zero byte inside the text. The 15 bytes are 9 up to the
    // newline, the zero, "tail" and the literal's own terminator.
    write("w.red", std::string("MOV 0, 1\n\0tail", 15));
    std::string bytes = "left over";
    ASSERT_TRUE(read_file_bytes(path("w.red"), file_read_rules{}, bytes).ok());
    EXPECT_EQ(bytes, std::string("MOV 0, 1\n\0tail", 15));

    file_read_rules small;
    // The cap is inclusive: 15 bytes pass with a cap of 15 and fail with 14.
    small.max_bytes = 15;
    EXPECT_TRUE(read_file_bytes(path("w.red"), small, bytes).ok());
    small.max_bytes = 14;
    const status over = read_file_bytes(path("w.red"), small, bytes);
    EXPECT_EQ(over.code, error_code::load_cannot_open);
    EXPECT_EQ(over.message, "larger than 14 bytes");
    // A refusal empties the output, which still held the 15 bytes of the read before.
    EXPECT_EQ(bytes, "");
}

TEST_F(FileBytes, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // Opening a FIFO for reading normally waits for a writer, and none exists here, so a reader
    // that waits would hang the test.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_directory(path("dir"));
    write("target", "x");
    fs::create_symlink(path("target"), path("link"));
    struct refusal {
        std::string path;
        bool follow_links;
        const char* message;
    };
    const refusal cases[] = {
        {path("fifo"), true, "not a regular file"},
        {path("dir"), true, "a directory, not a regular file"},
        {"/dev/zero", true, "not a regular file"},
        {path("link"), false, "a symbolic link"},
        {path("missing"), true, "No such file or directory"},
        {"-", true, "No such file or directory"},  // not standard input unless asked
    };
    for (const refusal& c : cases) {
        file_read_rules rules;
        rules.follow_links = c.follow_links;
        std::string bytes;
        const status read = read_file_bytes(c.path, rules, bytes);
        EXPECT_EQ(read.code, error_code::load_cannot_open) << c.path;
        EXPECT_EQ(read.message, c.message) << c.path;
    }
    std::string bytes;
    // The default rules follow links, so the path refused above now yields the target's content.
    EXPECT_TRUE(read_file_bytes(path("link"), file_read_rules{}, bytes).ok());
    EXPECT_EQ(bytes, "x");
}

}  // namespace
}  // namespace redtrace
