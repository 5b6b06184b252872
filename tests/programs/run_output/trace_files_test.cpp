// Tests of trace-battle's trace file set: records reach each file whole and in order whatever
// waits in memory, and a commit that fails after some renames leaves the previous run's files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "programs/run_output/trace_files.h"

namespace redtrace {
namespace {

namespace fs = std::filesystem;
using bytes = std::vector<unsigned char>;

// A fresh folder for the running test.
fs::path test_dir()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(testing::TempDir()) / (std::string("redtrace_trace_files_") + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry under `dir`: a file's bytes, or "<dir>" for a folder.
std::map<std::string, std::string> tree(const fs::path& dir)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        std::string name = fs::relative(e.path(), dir).string();
        if (e.is_directory()) {
            found[name] = "<dir>";
        } else {
            bytes content = read_file(e.path());
            found[name] = std::string(content.begin(), content.end());
        }
    }
    return found;
}

bytes header(std::uint32_t index)
{
    return {static_cast<unsigned char>(index), static_cast<unsigned char>(index >> 8),
            static_cast<unsigned char>(index >> 16), static_cast<unsigned char>(index >> 24)};
}

bytes filled(std::size_t size, unsigned char seed)
{
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>(seed + i * 7);
    }
    return out;
}

const std::vector<std::string> WARRIORS = {"a/imp.red", "dwarf.red", "stone.red", "paper.red"};

TEST(TraceFiles, RecordsArriveWholeAndInOrderAcrossTheMemoryBounds)
{
    fs::path dir = test_dir();
    write_file(dir / "1-dwarf.trc", "previous run");
    // Small writes wait in memory; one above the bound for a file goes straight through after
    // what waits; enough of them together pass the bound for all files and flush everything.
    constexpr std::size_t PER_FILE = 1000;
    std::vector<std::pair<std::size_t, std::size_t>> writes = {
        {0, 10}, {1, 100}, {0, PER_FILE + 3}, {2, 0}, {3, 5}, {0, 1}};
    for (std::size_t k = 0; k < 70; ++k) {
        writes.emplace_back(k % 4, PER_FILE - 100 + k);
    }
    writes.emplace_back(2, 9);
    std::vector<bytes> want = {header(0), header(1), header(2), header(3)};
    {
        trace_file_set set;
        set.pending_per_file_limit = PER_FILE;
        set.pending_total_limit = 5 * PER_FILE;
        ASSERT_TRUE(trace_files_open(set, dir.string(), WARRIORS).ok());
        for (std::size_t w = 0; w < writes.size(); ++w) {
            bytes records = filled(writes[w].second, static_cast<unsigned char>(w));
            want[writes[w].first].insert(want[writes[w].first].end(), records.begin(), records.end());
            status written = trace_files_write(set, writes[w].first, records);
            ASSERT_TRUE(written.ok()) << written.message;
        }
        EXPECT_EQ(read_file(dir / "1-dwarf.trc"), bytes({'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 'r', 'u', 'n'}));
        status committed = trace_files_commit(set);
        ASSERT_TRUE(committed.ok()) << committed.message;
    }
    std::map<std::string, std::string> files = tree(dir);
    ASSERT_EQ(files.size(), 4u);
    const char* names[] = {"0-imp.trc", "1-dwarf.trc", "2-stone.trc", "3-paper.trc"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_file(dir / names[k]), want[k]) << names[k];
    }
}

TEST(TraceFiles, FailedRenameAfterOthersPutsEveryPreviousFileBack)
{
    fs::path dir = test_dir();
    write_file(dir / "0-imp.trc", "old imp");
    write_file(dir / "3-paper.trc", "old paper");
    write_file(dir / "unrelated", "stays");
    trace_file_set set;
    ASSERT_TRUE(trace_files_open(set, dir.string(), WARRIORS).ok());
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(trace_files_write(set, k, filled(50, static_cast<unsigned char>(k))).ok());
    }
    // Made after the start, so only the rename of warrior 2 fails, after 0 and 1 are in place.
    fs::create_directories(dir / "2-stone.trc" / "inside");
    std::map<std::string, std::string> before = {{"0-imp.trc", "old imp"},    {"3-paper.trc", "old paper"},
                                                 {"unrelated", "stays"},      {"2-stone.trc", "<dir>"},
                                                 {"2-stone.trc/inside", "<dir>"}};
    status committed = trace_files_commit(set);
    EXPECT_FALSE(committed.ok());
    EXPECT_NE(committed.message.find("cannot write trace " + (dir / "2-stone.trc").string() + ": "),
              std::string::npos)
        << committed.message;
    EXPECT_EQ(tree(dir), before);
    trace_files_discard(set);
    EXPECT_EQ(tree(dir), before);
}

TEST(TraceFiles, DiscardRemovesEveryTemporaryFileAndEndsTheSet)
{
    fs::path dir = test_dir();
    write_file(dir / "2-stone.trc", "old stone");
    trace_file_set set;
    ASSERT_TRUE(trace_files_open(set, dir.string(), WARRIORS).ok());
    EXPECT_EQ(tree(dir).size(), 5u);  // four temporary files beside the old one
    ASSERT_TRUE(trace_files_write(set, 1, filled((std::size_t{1} << 20) + 1, 1)).ok());
    trace_files_discard(set);
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"2-stone.trc", "old stone"}}));
    EXPECT_FALSE(trace_files_write(set, 1, filled(3, 1)).ok());
    EXPECT_FALSE(trace_files_commit(set).ok());
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"2-stone.trc", "old stone"}}));
}

TEST(TraceFiles, AFileThatCannotBeCreatedLeavesNothing)
{
    fs::path dir = test_dir();
    std::vector<std::string> warriors = WARRIORS;
    fs::create_directories(dir / ("1-dwarf.trc.tmp" + std::to_string(static_cast<long>(getpid()))) / "x");
    trace_file_set set;
    status opened = trace_files_open(set, dir.string(), warriors);
    EXPECT_FALSE(opened.ok());
    EXPECT_NE(opened.message.find("cannot create"), std::string::npos) << opened.message;
    std::map<std::string, std::string> left = tree(dir);
    EXPECT_EQ(left.size(), 2u);  // only the folder in the way
}

TEST(TraceFiles, AnotherRunsTraceIsRefusedBeforeAnythingIsMade)
{
    fs::path dir = test_dir();
    write_file(dir / "1-dwarf.trc", "replaced by this run");
    write_file(dir / "4-clear.trc", "another run's");
    write_file(dir / "notes.txt", "not a trace");
    const std::map<std::string, std::string> before = tree(dir);
    trace_file_set set;
    status opened = trace_files_open(set, dir.string(), WARRIORS, "battle.json");
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.message,
              (dir / "4-clear.trc").string() + " is not a trace of this run: use an empty folder for --out");
    EXPECT_EQ(tree(dir), before);
}

TEST(TraceFiles, TheRecordIsCommittedWithTheTracesAndDiscardedWithThem)
{
    fs::path dir = test_dir();
    write_file(dir / "battle.json", "previous record");
    for (bool commit : {false, true}) {
        trace_file_set set;
        ASSERT_TRUE(trace_files_open(set, dir.string(), WARRIORS, "battle.json").ok());
        EXPECT_EQ(tree(dir).size(), 6u);  // the old record, four temporary traces and the new record
        ASSERT_TRUE(trace_files_write(set, 4, filled(10, 'r')).ok());
        const std::string previous = "previous record";
        EXPECT_EQ(read_file(dir / "battle.json"), bytes(previous.begin(), previous.end()));
        if (!commit) {
            trace_files_discard(set);
            EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"battle.json", "previous record"}}));
            continue;
        }
        ASSERT_TRUE(trace_files_commit(set).ok());
        EXPECT_EQ(read_file(dir / "battle.json"), filled(10, 'r'));
        EXPECT_EQ(tree(dir).size(), 5u);
    }
}

}  // namespace
}  // namespace redtrace
