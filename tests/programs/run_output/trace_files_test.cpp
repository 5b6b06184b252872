// Tests of a run's trace files in the output set: records reach each file whole and in order
// whatever waits in memory, and a commit that fails after some renames leaves the previous run's files.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/run_output/output_set.h"
#include "programs/run_output/trace_files.h"
#include "tests/programs/run_output/folder_tree.h"

namespace redtrace {
namespace {

using namespace testing_files;

// Drives an output set through its life in a fresh folder: entries are added, opening makes a
// temporary file for each, writes go to entries by number, and commit or discard ends the set. The
// tests compare the folder's whole tree with the one expected, so a leftover temporary file fails
// them as surely as a wrong byte. Expected trace contents start with the warrior's index as four
// bytes, lowest first, followed by the records in the order written. Failures are provoked at
// adding, opening and renaming, and each must leave the earlier files as they were.
bytes header(std::uint32_t index)
{
    return {static_cast<unsigned char>(index), static_cast<unsigned char>(index >> 8),
            static_cast<unsigned char>(index >> 16), static_cast<unsigned char>(index >> 24)};
}

// Neighbouring bytes differ by 7 modulo 256, so the pattern repeats only after 256 bytes and a
// lost, doubled or moved stretch shows up in a comparison. Seed 1 gives 1, 8, 15 and so on.
bytes filled(std::size_t size, unsigned char seed)
{
    bytes out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>(seed + i * 7);
    }
    return out;
}

std::string text_of(const bytes& b)
{
    return std::string(b.begin(), b.end());
}

const std::vector<std::string> WARRIORS = {"a/imp.red", "dwarf.red", "stone.red", "paper.red"};

// Opens a set of the four warriors' traces in `dir`, and with `record` the run's record after them.
void open_traces(output_set& set, const fs::path& dir, bool record = false)
{
    // Starts at a value that cannot be right, so the check for 0 proves that the call stored the
    // number of the first trace's entry.
    std::size_t first = 99;
    status added = add_trace_files(set, dir.string(), WARRIORS, first);
    // A fatal assertion only leaves this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(added.ok()) << added.message;
    ASSERT_EQ(first, 0u);
    if (record) {
        output_set_add(set, (dir / "battle.json").string(), output_rules::run_file, "");
    }
    status opened = output_set_open(set);
    ASSERT_TRUE(opened.ok()) << opened.message;
}

TEST(TraceFiles, RecordsArriveWholeAndInOrderAcrossTheMemoryBounds)
{
    fs::path dir = test_dir();
    write_file(dir / "1-dwarf.trc", "previous run");
    // Small writes wait in memory; one above the bound for a file goes straight through after
    // what waits; enough of them together pass the bound for all files and flush everything.
    constexpr std::size_t PER_FILE = 1000;
    // The 1003 bytes for file 0 arrive while its first 10 may still wait, so writing them out
    // first would swap the records. The empty write to file 2 must add nothing.
    std::vector<std::pair<std::size_t, std::size_t>> writes = {{0, 10}, {1, 100}, {0, PER_FILE + 3},
                                                               {2, 0},  {3, 5},   {0, 1}};
    for (std::size_t k = 0; k < 70; ++k) {
        // Sizes run from 900 to 969, each below the bound of 1000 for one file, and go to files 0
        // to 3 in turn.
        writes.emplace_back(k % 4, PER_FILE - 100 + k);
    }
    writes.emplace_back(2, 9);
    std::vector<bytes> want = {header(0), header(1), header(2), header(3)};
    {
        // The inner scope destroys the set before the folder is listed, so the listing also covers
        // what its destructor leaves.
        output_set set;
        set.pending_per_file_limit = PER_FILE;
        set.pending_total_limit = 5 * PER_FILE;
        ASSERT_NO_FATAL_FAILURE(open_traces(set, dir));
        for (std::size_t w = 0; w < writes.size(); ++w) {
            // The write's number is the seed. There are 77 writes, so no two share a seed and
            // records that change places are noticed.
            bytes records = filled(writes[w].second, static_cast<unsigned char>(w));
            want[writes[w].first].insert(want[writes[w].first].end(), records.begin(), records.end());
            status written = output_set_write(set, writes[w].first, records);
            ASSERT_TRUE(written.ok()) << written.message;
        }
        // Until the commit, records may only be in temporary files, even after the bounds have
        // forced some out of memory.
        EXPECT_EQ(read_text(dir / "1-dwarf.trc"), "previous run");
        status committed = output_set_commit(set);
        ASSERT_TRUE(committed.ok()) << committed.message;
    }
    std::map<std::string, std::string> files = tree(dir);
    ASSERT_EQ(files.size(), 4u);
    // A trace is named by the warrior's index and the last part of its path, with .red replaced:
    // "a/imp.red" at index 0 gives 0-imp.trc.
    const char* names[] = {"0-imp.trc", "1-dwarf.trc", "2-stone.trc", "3-paper.trc"};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_file(dir / names[k]), want[k]) << names[k];
    }
}

TEST(TraceFiles, FailedRenameAfterOthersPutsEveryPreviousFileBack)
{
    fs::path dir = test_dir();
    // Warrior 1's file is the one renamed just before the failing one.
    write_file(dir / "0-imp.trc", "old imp");
    write_file(dir / "1-dwarf.trc", "old dwarf");
    write_file(dir / "3-paper.trc", "old paper");
    write_file(dir / "unrelated", "stays");
    output_set set;
    ASSERT_NO_FATAL_FAILURE(open_traces(set, dir));
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(output_set_write(set, k, filled(50, static_cast<unsigned char>(k))).ok());
    }
    // Made after the start, so only the rename of warrior 2 fails, after 0 and 1 are in place.
    fs::create_directories(dir / "2-stone.trc" / "inside");
    std::map<std::string, std::string> before = {{"0-imp.trc", "old imp"},     {"1-dwarf.trc", "old dwarf"},
                                                 {"3-paper.trc", "old paper"}, {"unrelated", "stays"},
                                                 {"2-stone.trc", "<dir>"},     {"2-stone.trc/inside", "<dir>"}};
    status committed = output_set_commit(set);
    EXPECT_FALSE(committed.ok());
    // Only the text up to the colon is compared, which leaves the system's own wording of the
    // reason open.
    EXPECT_NE(committed.message.find("cannot write trace " + (dir / "2-stone.trc").string() + ": "), std::string::npos)
        << committed.message;
    // Files 0 and 1 have their old text again and no temporary file is left, before any discard.
    // The discard that follows must then change nothing.
    EXPECT_EQ(tree(dir), before);
    output_set_discard(set);
    EXPECT_EQ(tree(dir), before);
}

TEST(TraceFiles, DiscardRemovesEveryTemporaryFileAndEndsTheSet)
{
    fs::path dir = test_dir();
    write_file(dir / "2-stone.trc", "old stone");
    output_set set;
    ASSERT_NO_FATAL_FAILURE(open_traces(set, dir));
    EXPECT_EQ(tree(dir).size(), 5u);  // four temporary files beside the old one
    // This set keeps its default memory bounds, and the write is one byte longer than 1 MiB.
    ASSERT_TRUE(output_set_write(set, 1, filled((std::size_t{1} << 20) + 1, 1)).ok());
    output_set_discard(set);
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"2-stone.trc", "old stone"}}));
    // A discarded set reports failure for both calls, and the tree checked afterwards shows that
    // neither made a file again.
    EXPECT_FALSE(output_set_write(set, 1, filled(3, 1)).ok());
    EXPECT_FALSE(output_set_commit(set).ok());
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"2-stone.trc", "old stone"}}));
}

TEST(TraceFiles, AFileThatCannotBeCreatedLeavesNothing)
{
    fs::path dir = test_dir();
    write_file(dir / "0-imp.trc", "old imp");
    output_set set;
    std::size_t first = 0;
    ASSERT_TRUE(add_trace_files(set, (dir / "run").string(), WARRIORS, first).ok());
    // The last entry's folder does not exist: its temporary file cannot be made after the traces' were.
    output_set_add(set, (dir / "none" / "rounds.csv").string(), output_rules::single_file, "rounds log ");
    status opened = output_set_open(set);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.message,
              "cannot write rounds log " + (dir / "none" / "rounds.csv").string() + ": No such file or directory");
    // The folder "run" made for the traces stays, but it is empty: the temporary files already
    // made in it are gone. The old trace lies outside it and is untouched.
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"0-imp.trc", "old imp"}, {"run", "<dir>"}}));
}

TEST(TraceFiles, AnotherRunsTraceIsRefusedBeforeAnythingIsMade)
{
    fs::path dir = test_dir();
    write_file(dir / "1-dwarf.trc", "replaced by this run");
    // This run has warriors 0 to 3, so no trace of its own can have this name. The file
    // 1-dwarf.trc is accepted because this run would replace it, and notes.txt because it is no
    // trace.
    write_file(dir / "4-clear.trc", "another run's");
    write_file(dir / "notes.txt", "not a trace");
    const std::map<std::string, std::string> before = tree(dir);
    output_set set;
    std::size_t first = 0;
    status added = add_trace_files(set, dir.string(), WARRIORS, first);
    EXPECT_FALSE(added.ok());
    EXPECT_EQ(added.message,
              (dir / "4-clear.trc").string() + " is not a trace of this run: use an empty folder for --out");
    EXPECT_TRUE(set.entries.empty());
    EXPECT_EQ(tree(dir), before);
}

TEST(TraceFiles, TheRecordIsCommittedWithTheTracesAndDiscardedWithThem)
{
    fs::path dir = test_dir();
    write_file(dir / "battle.json", "previous record");
    // The discard comes first because it must restore the starting state, which lets the second
    // pass use the same folder and expect the same counts.
    for (bool commit : {false, true}) {
        output_set set;
        ASSERT_NO_FATAL_FAILURE(open_traces(set, dir, true));
        EXPECT_EQ(tree(dir).size(), 6u);  // the old record, four temporary traces and the new record
        // Entries 0 to 3 are the traces, so the record added after them is number 4.
        ASSERT_TRUE(output_set_write(set, 4, filled(10, 'r')).ok());
        EXPECT_EQ(read_text(dir / "battle.json"), "previous record");
        if (!commit) {
            output_set_discard(set);
            EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"battle.json", "previous record"}}));
            continue;
        }
        ASSERT_TRUE(output_set_commit(set).ok());
        // The record holds just the bytes written, without the index that starts a trace.
        EXPECT_EQ(read_text(dir / "battle.json"), text_of(filled(10, 'r')));
        // The new record took the old one's place beside four traces, which are committed although
        // no records were written to them.
        EXPECT_EQ(tree(dir).size(), 5u);
    }
}

TEST(TraceFiles, ALinkOrFolderAtATracesNameIsRefusedBeforeAnythingIsMade)
{
    fs::path dir = test_dir();
    write_file(dir / "elsewhere", "not to be written");
    fs::create_symlink("elsewhere", dir / "1-dwarf.trc");
    fs::create_directory(dir / "battle.json");
    // In the first pass both obstacles exist and the trace is reported, as its entry comes before
    // the record's.
    for (const char* in_the_way : {"1-dwarf.trc", "battle.json"}) {
        const std::map<std::string, std::string> before = tree(dir);
        output_set set;
        std::size_t first = 0;
        ASSERT_TRUE(add_trace_files(set, dir.string(), WARRIORS, first).ok());
        output_set_add(set, (dir / "battle.json").string(), output_rules::run_file, "");
        status opened = output_set_open(set);
        EXPECT_FALSE(opened.ok());
        // The record was added with an empty label, so its message goes straight from "cannot
        // write " to the path.
        std::string label = std::string(in_the_way) == "battle.json" ? "" : "trace ";
        EXPECT_EQ(opened.message, "cannot write " + label + (dir / in_the_way).string() + ": not a regular file");
        EXPECT_EQ(tree(dir), before);
        // Removes the link itself, not the file it points to, so that the second pass meets only
        // the folder. There it finds nothing to remove, which is no error.
        fs::remove(dir / "1-dwarf.trc");
    }
}

}  // namespace
}  // namespace redtrace
