// The run folder reader: the record and the traces it names are regular files inside the folder,
// each named once; links, FIFOs and an oversized record are refused before anything is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runrecord/rounds_log_format.h"
#include "runrecord/run_folder.h"
#include "runrecord/run_rounds.h"

namespace redtrace {
namespace {

namespace fs = std::filesystem;

// A consistent record of three warriors who each meet the other two, with both rounds of every
// pairing tied. The tests damage copies of it, so it has to pass the reader's checks as it stands.
run_record folder_record()
{
    run_record r;
    r.has_files = true;
    r.parameters.rounds = 2;
    for (std::uint64_t k = 0; k < 3; ++k) {
        run_warrior& w = r.warriors.emplace_back();
        w.file = "w" + std::to_string(k) + ".red";
        w.name = w.file;
        w.trace = std::to_string(k) + "-w.trc";
        // Gives 64 times a, b or c, which are all lower-case hex digits and so have the form of a
        // SHA-256.
        w.sha256 = std::string(64, static_cast<char>('a' + k));
    }
    // The fields are the two warriors, the wins of each and the ties. Wins and ties must add up to
    // the 2 rounds set above.
    r.pairings = {{0, 1, 0, 0, 2}, {0, 2, 0, 0, 2}, {1, 2, 0, 0, 2}};
    for (const run_pairing& p : r.pairings) {
        // The totals are derived from the pairings rather than typed in, because a record whose
        // totals disagree with its pairings is refused. Here each warrior ends up with 4 ties.
        add_pairing_totals(r.warriors[p.a].totals, r.warriors[p.b].totals, p.wins_a, p.wins_b, p.ties);
    }
    // The identifier depends on the parameters and the warriors, so it is computed after these are
    // in place.
    r.run = run_identifier(r);
    return r;
}

// Gives each test its own directory with two parts: run, the folder being read, and outside, a
// place for links to lead to.
class RunFolder : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        // The test's name and the process number keep tests that run at the same time in separate
        // processes out of each other's files.
        dir_ = fs::path(testing::TempDir()) /
               ("redtrace_run_folder_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // A directory left behind by a test that was cut short would otherwise mix its files into
        // this one.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "run");
        fs::create_directories(dir_ / "outside");
    }
    void TearDown() override { fs::remove_all(dir_); }

public:
    // The helpers are public because the damage functions reach them through a RunFolder
    // reference. A test's own class derives from the fixture, and C++ doesn't allow it protected
    // access through a reference to the base.
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string run_path(const std::string& name) const { return path("run/" + name); }

    void write(const std::string& file, const std::string& text) const
    {
        // The stream is a temporary that closes at the end of this statement, so the text is in
        // the file before the next step reads it. An existing file is replaced, not appended to.
        std::ofstream(file, std::ios::binary) << text;
    }

    // A whole folder: the record and its three traces.
    void make_folder(const run_record& record) const
    {
        write(run_path(RUN_RECORD_NAME), format_run_record(record));
        for (std::size_t k = 0; k < record.warriors.size(); ++k) {
            // A trace here is only its 4-byte warrior index, lowest byte first: warrior 2 gets 02
            // 00 00 00. One byte for the number is enough for the few warriors used.
            write(run_path(record.warriors[k].trace), std::string(1, static_cast<char>(k)) + std::string(3, '\0'));
        }
    }

protected:
    fs::path dir_;
};

TEST_F(RunFolder, WholeFolderGivesItsTracesByWarrior)
{
    make_folder(folder_record());
    run_folder folder;
    status st = read_run_folder(path("run"), folder);
    ASSERT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(folder.record_path, run_path(RUN_RECORD_NAME));
    ASSERT_EQ(folder.trace_paths.size(), 3u);
    EXPECT_EQ(folder.trace_paths[2], run_path("2-w.trc"));
    // A reader of the record alone does not look for the traces.
    fs::remove(run_path("1-w.trc"));
    // By default the traces are checked as well, so one missing file makes the whole folder fail.
    EXPECT_FALSE(read_run_folder(path("run"), folder).ok());
    st = read_run_folder(path("run"), folder, folder_traces::unread);
    ASSERT_TRUE(st.ok()) << st.message;
    // The path is built from the record, so it is given even though the file has just been
    // removed.
    EXPECT_EQ(folder.trace_paths[1], run_path("1-w.trc"));
}

// Goes through the log's life in one folder: read in full, then changed, extended, padded,
// replaced by a FIFO and by a link, and at last not named at all. The steps build on each other,
// so their order matters.
TEST_F(RunFolder, RoundsLogIsCheckedLikeTheTracesAndReadAgainstTheRecord)
{
    run_record record = folder_record();
    // The flag and the name must be set before the folder is written, since the record's text is
    // made from them.
    record.has_rounds_log = true;
    record.rounds_log = ROUNDS_LOG_NAME;
    make_folder(record);
    const std::string log = std::string(ROUNDS_LOG_HEADER) +
                            "0,0,0,1,100,0,,5,5\n0,1,0,1,200,1,,5,5\n"
                            "1,0,0,2,300,0,,5,5\n1,1,0,2,400,2,,5,5\n"
                            "2,0,1,2,500,1,,7,6\n2,1,1,2,600,2,,6,7\n";
    // After the header come two lines for each of the three pairings. The third and fourth fields
    // repeat the pairing's two warriors, and the seventh is empty, which stands for a tie, as the
    // record has only ties.
    write(run_path(ROUNDS_LOG_NAME), log);
    run_folder folder;
    status st = read_run_folder(path("run"), folder);
    ASSERT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(folder.rounds_log_path, run_path(ROUNDS_LOG_NAME));
    std::vector<std::uint32_t> cycles;
    st = read_run_rounds(folder, [&](const logged_round& r) { cycles.push_back(logged_round_last_cycle(r)); });
    ASSERT_TRUE(st.ok()) << st.message;
    // Each value is one less than the larger of the line's last two fields: 5,5 gives 4, while 7,6
    // and 6,7 both give 6.
    EXPECT_EQ(cycles, (std::vector<std::uint32_t>{4, 4, 4, 4, 6, 6}));

    // A line that is not the record's.
    const std::string changed = log.substr(0, log.rfind("2,1,1,")) + "2,1,1,2,600,2,1,6,7\n";
    write(run_path(ROUNDS_LOG_NAME), changed);
    st = read_run_rounds(folder, [](const logged_round&) {});
    EXPECT_EQ(st.code, error_code::run_record_bad);
    EXPECT_EQ(st.message, run_path(ROUNDS_LOG_NAME) + ":7: pairing 2's wins and ties are not those of " +
                              run_path(RUN_RECORD_NAME));
    // The record has pairings 0 to 2, so a line for pairing 3 is one too many even though it is
    // well formed.
    write(run_path(ROUNDS_LOG_NAME), log + "3,0,0,1,1,0,,1,1\n");
    st = read_run_rounds(folder, [](const logged_round&) {});
    EXPECT_EQ(st.message, run_path(ROUNDS_LOG_NAME) + ":8: more lines than the run's pairings");
    // Padding past the longest log the record's rounds can have is refused without parsing it.
    write(run_path(ROUNDS_LOG_NAME), log + std::string(8 * 189, '0'));
    // The padding alone is 8 * 189 = 1512 bytes, so together with the log the file is certain to
    // be over the limit. The code differs from that of a log with wrong content.
    st = read_run_rounds(folder, [](const logged_round&) {});
    EXPECT_EQ(st.code, error_code::run_record_unreadable);
    EXPECT_EQ(st.message, "cannot read " + run_path(ROUNDS_LOG_NAME) + ": larger than 1512 bytes");

    // Not a regular file, or a link: refused with the traces, not when only the record is read.
    fs::remove(run_path(ROUNDS_LOG_NAME));
    // The regular file had to go first, since mkfifo fails when the name exists.
    ASSERT_EQ(::mkfifo(run_path(ROUNDS_LOG_NAME).c_str(), 0600), 0);
    st = read_run_folder(path("run"), folder);
    EXPECT_EQ(st.code, error_code::run_record_bad);
    EXPECT_EQ(st.message, run_path(ROUNDS_LOG_NAME) + ": not a regular file (named by " + run_path(RUN_RECORD_NAME) +
                              " as rounds_log)");
    // With the traces left unread, the log isn't looked at either, so the FIFO doesn't matter to a
    // caller who needs only the record.
    EXPECT_TRUE(read_run_folder(path("run"), folder, folder_traces::unread).ok());
    fs::remove(run_path(ROUNDS_LOG_NAME));
    // The link leads to a regular file in the same folder and is refused all the same: being a
    // link is enough, wherever it points.
    fs::create_symlink("0-w.trc", run_path(ROUNDS_LOG_NAME));
    st = read_run_folder(path("run"), folder);
    EXPECT_NE(st.message.find("a symbolic link, not a rounds log in the run's folder"), std::string::npos)
        << st.message;

    // The log may not be one of the traces.
    record.rounds_log = "1-w.trc";
    write(run_path(RUN_RECORD_NAME), format_run_record(record));
    st = read_run_folder(path("run"), folder, folder_traces::unread);
    // Found from the names in the record alone, so it is refused even when the traces are not to
    // be read.
    EXPECT_EQ(st.message, run_path(RUN_RECORD_NAME) + ": rounds_log: 1-w.trc is the trace of warriors[1]");

    // A record without a log reads, but has no rounds to give.
    record.has_rounds_log = false;
    // The old name is still in record.rounds_log; the flag alone decides whether the record names
    // a log.
    write(run_path(RUN_RECORD_NAME), format_run_record(record));
    ASSERT_TRUE(read_run_folder(path("run"), folder).ok());
    // The same folder object was filled by earlier reads, so this also shows that a new read
    // doesn't leave the old log path in it.
    EXPECT_TRUE(folder.rounds_log_path.empty());
    st = read_run_rounds(folder, [](const logged_round&) {});
    EXPECT_NE(st.message.find("names no rounds log"), std::string::npos) << st.message;
}

TEST_F(RunFolder, WhatIsNotARegularFileInTheFolderIsRefused)
{
    // One way to damage a whole folder and the exact refusal it must give. The damage function
    // works on the fixture, so it can also put files outside the run folder.
    struct refusal {
        const char* what;
        std::function<void(RunFolder&)> damage;
        error_code code;
        std::string message;  // the whole message, RUN standing for the folder
    };
    const std::string named = " (named by RUN/battle.json as warriors[1].trace)";
    // Most rows remove the good file before putting something else under its name, as creating a
    // link, FIFO or folder fails when the name is taken. The oversized record is made by extending
    // it to one byte past the cap. In the row with another warrior's trace, the file is valid in
    // itself but carries index 1 where the record expects 2.
    const refusal cases[] = {
        {"a trace missing", [](RunFolder& t) { fs::remove(t.run_path("1-w.trc")); }, error_code::trace_cannot_open,
         "RUN/1-w.trc: no such trace file" + named},
        {"a trace linked out of the folder",
         [](RunFolder& t) {
             t.write(t.path("outside/secret"), "secret");
             fs::remove(t.run_path("1-w.trc"));
             fs::create_symlink(t.path("outside/secret"), t.run_path("1-w.trc"));
         },
         error_code::run_record_bad, "RUN/1-w.trc: a symbolic link, not a trace file in the run's folder" + named},
        {"a trace linked inside the folder",
         [](RunFolder& t) {
             fs::remove(t.run_path("1-w.trc"));
             fs::create_symlink("0-w.trc", t.run_path("1-w.trc"));
         },
         error_code::run_record_bad, "RUN/1-w.trc: a symbolic link, not a trace file in the run's folder" + named},
        {"a trace that is a FIFO",
         [](RunFolder& t) {
             fs::remove(t.run_path("1-w.trc"));
             ASSERT_EQ(::mkfifo(t.run_path("1-w.trc").c_str(), 0600), 0);
         },
         error_code::run_record_bad, "RUN/1-w.trc: not a regular file" + named},
        {"a trace that is a folder",
         [](RunFolder& t) {
             fs::remove(t.run_path("1-w.trc"));
             fs::create_directory(t.run_path("1-w.trc"));
         },
         error_code::run_record_bad, "RUN/1-w.trc: not a regular file" + named},
        {"the record linked to a FIFO",
         [](RunFolder& t) {
             ASSERT_EQ(::mkfifo(t.path("outside/fifo").c_str(), 0600), 0);
             fs::remove(t.run_path(RUN_RECORD_NAME));
             fs::create_symlink(t.path("outside/fifo"), t.run_path(RUN_RECORD_NAME));
         },
         error_code::run_record_unreadable,
         "cannot read RUN/battle.json: a symbolic link, not a file in the run's folder"},
        {"the record linked to a record outside",
         [](RunFolder& t) {
             fs::rename(t.run_path(RUN_RECORD_NAME), t.path("outside/battle.json"));
             fs::create_symlink(t.path("outside/battle.json"), t.run_path(RUN_RECORD_NAME));
         },
         error_code::run_record_unreadable,
         "cannot read RUN/battle.json: a symbolic link, not a file in the run's folder"},
        {"the record a FIFO",
         [](RunFolder& t) {
             fs::remove(t.run_path(RUN_RECORD_NAME));
             ASSERT_EQ(::mkfifo(t.run_path(RUN_RECORD_NAME).c_str(), 0600), 0);
         },
         error_code::run_record_unreadable, "cannot read RUN/battle.json: not a regular file"},
        {"the record over the size cap",
         [](RunFolder& t) { fs::resize_file(t.run_path(RUN_RECORD_NAME), RUN_RECORD_MAX_BYTES + 1); },
         error_code::run_record_unreadable, "cannot read RUN/battle.json: larger than 64 MiB"},
        {"a trace of another warrior",
         [](RunFolder& t) { t.write(t.run_path("2-w.trc"), std::string("\x01\x00\x00\x00", 4)); },
         error_code::run_record_bad, "RUN/2-w.trc: carries warrior index 1, but RUN/battle.json gives it to warrior 2"},
        {"two warriors naming one trace",
         [](RunFolder& t) {
             run_record r = folder_record();
             r.warriors[2].trace = r.warriors[0].trace;
             t.write(t.run_path(RUN_RECORD_NAME), format_run_record(r));
         },
         error_code::run_record_bad, "RUN/battle.json: warriors[2].trace: 0-w.trc is the trace of warriors[0] too"},
        {"a record without traces",
         [](RunFolder& t) {
             run_record r = folder_record();
             r.has_files = false;
             t.write(t.run_path(RUN_RECORD_NAME), format_run_record(r));
         },
         error_code::run_record_bad, "RUN/battle.json: names no trace files (not the record of a run with --out)"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the test, not once per row, so both directories are rebuilt here. A
        // FIFO or file left outside by one row would otherwise be met by a later one.
        fs::remove_all(dir_ / "run");
        fs::remove_all(dir_ / "outside");
        fs::create_directories(dir_ / "run");
        fs::create_directories(dir_ / "outside");
        make_folder(folder_record());
        c.damage(*this);
        run_folder folder;
        status st = read_run_folder(path("run"), folder);
        std::string expected = c.message;
        // The search resumes after the inserted path. Starting again at the same place would find
        // a RUN that is part of the path itself and could go on without end.
        for (std::size_t at = expected.find("RUN"); at != std::string::npos;
             at = expected.find("RUN", at + path("run").size())) {
            expected.replace(at, 3, path("run"));
        }
        EXPECT_EQ(st.code, c.code);
        EXPECT_EQ(st.message, expected);
    }
}

}  // namespace
}  // namespace redtrace
