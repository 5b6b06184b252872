// Tests of a whole run on all cores: the same output as reading the files one after another.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blockstream/byte_totals.h"
#include "report/html_report.h"
#include "report/run.h"
#include "report/tallies.h"
#include "tests/support/fatal_trap.h"
#include "tests/support/one_by_one.h"
#include "tests/support/trace_bytes.h"

namespace redtrace {
namespace {

using test::bytes;
using test::concat;
using test::u32;

// A run reduced to what a caller of the command can observe, so that two ways of reading the same
// files can be compared field by field.
struct command_result {
    int status;
    std::string out;
    std::string err;
};

// Runs the report the way the shell would, with the program's name as the first word and the paths
// after it, and gathers its status and both output streams.
command_result run_command(const std::vector<std::string>& paths)
{
    std::vector<std::string> words = {"trace-report"};
    words.insert(words.end(), paths.begin(), paths.end());
    // The pointers lead into the strings of words, so words must not grow or be reassigned once
    // this loop has begun.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    // Many runs share this one test process, so the byte totals are set back before each of them.
    reset_byte_totals();
    // The -1 survives only if the call never returns a status, so it can't pass for a normal
    // result.
    int status = -1;
    test::trapped_run run =
        test::run_trapped([&] { status = run_trace_report(static_cast<int>(argv.size()), argv.data()); });
    EXPECT_FALSE(run.exited);
    return {status, run.out, run.err};
}

// The files read one after another through analyze_trace_file, stopping at the first failure.
command_result run_one_by_one(const std::vector<std::string>& paths)
{
    int status = -1;
    test::trapped_run run = test::run_trapped([&] { status = test::report_one_by_one(paths); });
    EXPECT_FALSE(run.exited);
    return {status, run.out, run.err};
}

// The pool holds three good files, eight damaged ones and one path that doesn't exist. The three
// good ones must stay at the front, because the random choice below takes its good files from
// indices 0 to 2.
TEST(Run, ManyFilesFailingInDifferentWaysGiveTheSameOutputAsOneByOne)
{
    // Every file has warrior index 0 and peers 0, so it is good in a run of any size.
    const std::vector<std::pair<const char*, bytes>> pool = {
        {"good_a", concat({u32(0), test::make_record(0, bytes(30000, 22))})},
        {"good_b", concat({u32(0), test::make_record(0, bytes(700, 24)), test::make_record(0, {1, 2, 3})})},
        {"good_c", u32(0)},
        {"x4", concat({u32(0), u32(0), u32(80001)})},
        {"x5", concat({u32(0), u32(0)})},
        {"x6", {}},
        {"x7", concat({u32(0), test::make_record(0, {1, 200})})},
        {"x11", concat({u32(0), test::make_record(0, 9, {{1}})})},
        {"d1", concat({u32(0), u32(0), u32(1), test::make_raw_block(20000, {})})},
        {"d2", concat({u32(0), u32(0), u32(1), test::make_raw_block(100, {1})})},
        {"d3", concat({u32(0), u32(0), u32(1), test::make_raw_block(3, {1, 2, 3})})},
    };
    std::vector<std::string> pool_paths;
    for (const auto& [name, content] : pool) {
        pool_paths.push_back(test::write_temp_file(name, content));
    }
    pool_paths.push_back(testing::TempDir() + "redtrace_no_such_file.trc");

    // The fixed seed makes every execution of the test build the same 150 lists, so a trial number
    // from a failure message can be reproduced.
    std::mt19937 random(20261216);
    for (int trial = 0; trial < 150; ++trial) {
        std::size_t count = 1 + random() % 14;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < count; ++i) {
            // Mostly good files, so that failures sit at every depth of the run.
            std::size_t pick = random() % 4 != 0 ? random() % 3 : random() % pool_paths.size();
            // A place gets a good file with chance 3/4 + 1/4 * 3/12 = 13/16, and the same path may
            // occur several times in one list.
            paths.push_back(pool_paths[pick]);
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        command_result expected = run_one_by_one(paths);
        command_result actual = run_command(paths);
        EXPECT_EQ(actual.status, expected.status);
        EXPECT_EQ(actual.out, expected.out);
        EXPECT_EQ(actual.err, expected.err);
    }
}

// The empty file fails with x6, and the run must stop there without touching the next argument. If
// it opened the FIFO ahead of its turn, the test would hang rather than fail.
TEST(Run, FifoAfterAFailingFileIsNeverOpened)
{
    std::string bad = test::write_temp_file("bad.trc", {});
    std::string fifo = testing::TempDir() + "redtrace_run_fifo_unopened";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening the FIFO with no writer would block the run for ever.
    command_result result = run_command({bad, fifo});
    ::unlink(fifo.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "x6");
}

TEST(Run, FifoIsReadInItsTurn)
{
    std::string good = test::write_temp_file("good.trc", concat({u32(1), test::make_record(0, {24, 24})}));
    std::string fifo = testing::TempDir() + "redtrace_run_fifo_read";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    bytes piped = concat({u32(0), test::make_record(1, {22})});
    // Opening a FIFO for writing waits until a reader opens it, so the writer needs its own
    // thread, started before the run that reads.
    std::thread writer([&] {
        std::FILE* file = std::fopen(fifo.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(piped.data(), 1, piped.size(), file);
        std::fclose(file);
    });
    command_result result = run_command({fifo, good});
    // The thread uses local variables by reference and must be joined before they go, since
    // destroying a joinable std::thread ends the process.
    writer.join();
    ::unlink(fifo.c_str());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The piped file has warrior index 0 and one code 22 against peer 1, the regular file index 1
    // and two codes 24 against peer 0. That gives one mov_i in row 0, two djn_f in row 1 and 3
    // instructions in total.
    EXPECT_EQ(trace_tallies.pair_matrix[0][1].mov_i, 1u);
    EXPECT_EQ(trace_tallies.pair_matrix[1][0].djn_f, 2u);
    EXPECT_EQ(trace_tallies.instruction_count, 3u);
}

}  // namespace
}  // namespace redtrace
