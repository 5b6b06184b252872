// Tests of trace-report and warrior-list on directories, unreadable files, FIFOs, files cut
// short while they are read, lengths claiming gigabytes, thousands of files under a low limit
// of open files, and load files with NUL bytes, huge lines and bytes above 0x7F.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/trace_bytes.h"

namespace redtrace {
namespace {

using test::bytes;
using test::concat;
using test::u32;
namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

struct child_result {
    int status;  // exit status, or 128 + the signal that ended the child
    std::string out;
    std::string err;
};

struct child_options {
    std::string stdout_path;  // where standard output goes; empty: captured
    std::string stdin_path = "/dev/null";
    rlim_t max_open_files = 0;  // RLIMIT_NOFILE of the child; 0: inherited
    bool as_nobody = false;     // run with the user and group ids of nobody
};

void write_file(const fs::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string as_string(const bytes& content)
{
    return {content.begin(), content.end()};
}

// A folder every user can enter: it and every folder above it searchable by others.
bool reachable_by_everyone(const fs::path& folder)
{
    for (fs::path at = fs::absolute(folder);; at = at.parent_path()) {
        std::error_code error;
        fs::file_status status = fs::status(at, error);
        if (error || (status.permissions() & fs::perms::others_exec) == fs::perms::none) {
            return false;
        }
        if (at == at.root_path()) {
            return true;
        }
    }
}

// A fresh directory for one test, removed afterwards; files are named inside it. It lies where
// user nobody can reach it, whatever folder the checkout and the build lie in.
class HostileInputs : public testing::Test {
protected:
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        fs::path base = testing::TempDir();
        if (!reachable_by_everyone(base)) {
            base = "/tmp";
        }
        // The process id keeps apart two checkouts running the same test at once.
        dir_ = base / ("redtrace_hostile_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::permissions(dir_, fs::perms::all);  // nobody may look inside
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // A copy of the command `binary` in the test's directory, mode 0755, for runs as nobody: the
    // build itself may lie in a folder only its owner can enter (a home folder of mode 0700).
    std::string reachable_copy(const char* binary)
    {
        fs::path folder = dir_ / "bin";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        fs::path copy = folder / fs::path(binary).filename();
        fs::copy_file(binary, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        EXPECT_TRUE(reachable_by_everyone(folder)) << folder;
        return copy.string();
    }

    // Starts `binary` with `args` as a child process; finish() waits for it.
    pid_t start(const char* binary, const std::vector<std::string>& args, const child_options& options = {})
    {
        std::string out_path = options.stdout_path.empty() ? path("stdout.txt") : options.stdout_path;
        std::string err_path = path("stderr.txt");
        // Everything the child needs is made before the fork: another thread of the test may
        // hold the allocator's lock at that moment.
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            int in = ::open(options.stdin_path.c_str(), O_RDONLY);
            int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
                ::_exit(126);
            }
            ::close(in);
            ::close(out);
            ::close(err);
            if (options.max_open_files != 0) {
                rlimit limit{options.max_open_files, options.max_open_files};
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                    ::_exit(126);
                }
            }
            if (options.as_nobody && (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
                ::_exit(125);
            }
            ::execv(binary, argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits for the child `pid` unless `wait_status` already holds how it ended.
    child_result finish(pid_t pid, const child_options& options = {}, std::optional<int> wait_status = {})
    {
        if (!wait_status) {
            int status = 0;
            EXPECT_EQ(::waitpid(pid, &status, 0), pid);
            wait_status = status;
        }
        child_result result;
        result.status = WIFEXITED(*wait_status) ? WEXITSTATUS(*wait_status) : 128 + WTERMSIG(*wait_status);
        result.out = options.stdout_path.empty() ? test::read_file(path("stdout.txt")) : "";
        result.err = test::read_file(path("stderr.txt"));
        return result;
    }

    child_result run(const char* binary, const std::vector<std::string>& args, const child_options& options = {})
    {
        return finish(start(binary, args, options), options);
    }

    fs::path dir_;
};

// A file of warrior 0 with two records against peer 0, the second one long enough for blocks
// of 12000 bytes.
bytes good_trace()
{
    bytes loop;
    for (int i = 0; i < 30000; ++i) {
        loop.push_back(static_cast<unsigned char>(i % 5 == 0 ? 22 : i % 7 == 0 ? 24 : i % 151));
    }
    return concat({u32(0), test::make_record(0, {22, 24, 24, 3}), test::make_record(0, loop)});
}

bool is_page(const std::string& out)
{
    return out.starts_with("<html>\n") && out.ends_with("</html>\n");
}

// ---- trace-report

TEST_F(HostileInputs, DirectoryAsTraceFileIsX6AndLaterFilesAreNotOpened)
{
    write_file(path("good.trc"), as_string(concat({u32(0)})));
    fs::create_directory(path("folder.trc"));
    child_result result = run(TRACE_REPORT_PATH, {path("good.trc"), path("folder.trc"), path("missing.trc")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "x6");
    EXPECT_EQ(result.err, "");
}

// chmod 000 stops every user but root from reading; as root the command runs as nobody.
TEST_F(HostileInputs, UnreadableFileIsX3ForTraceReportAndCannotOpenForWarriorList)
{
    write_file(path("locked.trc"), as_string(good_trace()));
    write_file(path("locked.red"), "DAT.F #0, #0\n");
    fs::permissions(path("locked.trc"), fs::perms::none);
    fs::permissions(path("locked.red"), fs::perms::none);
    child_options options;
    options.as_nobody = ::geteuid() == 0;
    const std::string trace_report = reachable_copy(TRACE_REPORT_PATH);
    const std::string warrior_list = reachable_copy(WARRIOR_LIST_PATH);

    child_result report = run(trace_report.c_str(), {path("locked.trc")}, options);
    if (report.status == 125) {
        GTEST_SKIP() << "running as root, and cannot switch to user nobody to make chmod 000 bite";
    }
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.out, path("locked.trc") + ": x3\n");
    EXPECT_EQ(report.err, "");

    child_result list = run(warrior_list.c_str(), {path("locked.red")}, options);
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "can't open file " + path("locked.red") + ": Permission denied\n");
}

// Claimed lengths are checked before anything is allocated or read for them.
TEST_F(HostileInputs, LengthsClaimingGigabytesFailAtOnce)
{
    struct length_case {
        const char* name;
        bytes content;
        const char* out;
        const char* err;
    };
    bytes block_of_16_exabytes;
    test::append_u64(block_of_16_exabytes, ~std::uint64_t{0});
    bytes block_of_4_gigabytes;
    test::append_u64(block_of_4_gigabytes, std::uint64_t{1} << 32);
    bytes block_cut_short;
    test::append_u64(block_cut_short, 13213);
    block_cut_short.insert(block_cut_short.end(), 10, 0x78);
    const length_case cases[] = {
        {"warrior_index_4G", u32(0xFFFFFFFF), "x8", ""},
        {"peer_index_4G", concat({u32(0), u32(0xFFFFFFFF), u32(1)}), "x9", ""},
        {"record_length_4G", concat({u32(0), u32(0), u32(0xFFFFFFFF)}), "x4", ""},
        {"block_16E", concat({u32(0), u32(0), u32(80000), block_of_16_exabytes}), "", "\ncompress ERROR: d1\n"},
        {"block_4G", concat({u32(0), u32(0), u32(80000), block_of_4_gigabytes}), "", "\ncompress ERROR: d1\n"},
        {"block_cut_short", concat({u32(0), u32(0), u32(80000), block_cut_short}), "", "\ncompress ERROR: d2\n"},
    };
    for (const length_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), as_string(c.content));
        auto started = std::chrono::steady_clock::now();
        child_result result = run(TRACE_REPORT_PATH, {path(c.name)});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
}

// The command holds one open trace file per thread; thousands of files pass under a limit of
// 16 open files, and the file that cannot be opened is the one that is missing.
TEST_F(HostileInputs, ThousandsOfFilesUnderALowOpenFileLimit)
{
    constexpr std::uint32_t FILES = 4000;
    std::vector<std::string> args;
    for (std::uint32_t i = 0; i < FILES; ++i) {
        args.push_back(path(std::string("w").append(std::to_string(i)).append(".trc")));
        write_file(args.back(), as_string(concat({u32(i), test::make_record(FILES - 1 - i, {24, 22})})));
    }
    child_options options;
    options.max_open_files = 16;

    args.push_back(path("missing.trc"));
    child_result failing = run(TRACE_REPORT_PATH, args, options);
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, path("missing.trc") + ": x3\n");
    EXPECT_EQ(failing.err, "");

    // 1000 of them make a page of a million matrix cells; only its last table is checked.
    args.resize(1000);
    for (std::uint32_t i = 0; i < 1000; ++i) {
        write_file(args[i], as_string(concat({u32(i), test::make_record(999 - i, {24, 22})})));
    }
    options.stdout_path = path("page.html");
    child_result good = run(TRACE_REPORT_PATH, args, options);
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err, "");
    std::string page = test::read_file(path("page.html"));
    EXPECT_TRUE(
        page.ends_with("<tr><th># instructions</th><td>2000</td></tr>\n<tr><th>checksum</th><td>46000</td></tr>\n"
                       "<tr><th>physical bytes</th><td>" +
                       std::to_string(1000 * test::zlib_compress({24, 22}).size()) +
                       "</td></tr>\n<tr><th>logical bytes</th><td>2000</td></tr>\n</table>\n</body>\n</html>\n"))
        << page.substr(page.size() > 400 ? page.size() - 400 : 0);
}

// A FIFO is read in its turn however slowly its writer goes; a writer that stops part-way
// leaves exactly the diagnostic of a regular file cut at the same place.
TEST_F(HostileInputs, FifoWriterStoppingPartWayGivesTheDiagnosticOfTheShortFile)
{
    bytes whole = good_trace();
    std::size_t second_record = 4 + test::make_record(0, {22, 24, 24, 3}).size();
    struct cut_case {
        const char* name;
        std::size_t length;
    };
    const cut_case cases[] = {
        {"whole", whole.size()},
        {"after_first_record", second_record},
        {"inside_peer_index", second_record + 2},
        {"inside_record_length", second_record + 6},
        {"inside_block_length", second_record + 12},
        {"inside_block_data", second_record + 40},
        {"inside_last_block", whole.size() - 1},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cut(whole.begin(), whole.begin() + static_cast<long>(c.length));
        write_file(path("trace"), cut);
        child_result expected = run(TRACE_REPORT_PATH, {path("trace")});
        fs::remove(path("trace"));

        ASSERT_EQ(::mkfifo(path("trace").c_str(), 0600), 0);
        // The writer pauses half-way, so the command meets an empty pipe and must wait.
        std::thread writer([&] {
            int fd = ::open(path("trace").c_str(), O_WRONLY);
            std::size_t half = cut.size() / 2;
            bool ok = ::write(fd, cut.data(), half) == static_cast<ssize_t>(half);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ok = ok && ::write(fd, cut.data() + half, cut.size() - half) == static_cast<ssize_t>(cut.size() - half);
            EXPECT_TRUE(ok);
            ::close(fd);
        });
        child_result through_fifo = run(TRACE_REPORT_PATH, {path("trace")});
        writer.join();
        fs::remove(path("trace"));
        EXPECT_EQ(through_fifo.status, expected.status);
        EXPECT_EQ(through_fifo.out, expected.out);
        EXPECT_EQ(through_fifo.err, expected.err);
    }
}

// The descriptor by which process `pid` has `file` open, or -1.
int descriptor_of(pid_t pid, const fs::path& file)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code link_error;
        if (fs::read_symlink(entry.path(), link_error) == file && !link_error) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return -1;
}

// The offset of descriptor `fd` of process `pid`, from /proc; nothing when it is closed.
std::optional<std::uint64_t> offset_of(pid_t pid, int fd)
{
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::uint64_t value = 0;
    if (info >> key >> value && key == "pos:") {
        return value;
    }
    return std::nullopt;
}

// The file is cut while the command has it open and has read no further than the cut: the
// test stops the command once the file is open, reads its offset, truncates, and lets it go on
// (a run that got past the cut before it was stopped is tried again). The command must then
// end exactly as on a file that was that short from the start: never with the whole page.
TEST_F(HostileInputs, FileTruncatedWhileItIsReadEndsLikeAShortFile)
{
    std::mt19937 random(5);
    std::vector<bytes> parts{u32(0)};
    for (int r = 0; r < 40; ++r) {
        bytes codes(80000);
        for (unsigned char& code : codes) {
            code = static_cast<unsigned char>(random() % 151);
        }
        parts.push_back(test::make_record(0, codes));
    }
    bytes whole = concat(parts);
    for (std::size_t keep : {whole.size() / 3, whole.size() / 2 + 1001, whole.size() - 5}) {
        SCOPED_TRACE(keep);
        write_file(path("trace"), as_string(bytes(whole.begin(), whole.begin() + static_cast<long>(keep))));
        const child_result short_file = run(TRACE_REPORT_PATH, {path("trace")});
        EXPECT_EQ(short_file.status, 1);
        EXPECT_FALSE(is_page(short_file.out));
        const bool ends_early = short_file.out == "x5" ||
                                (short_file.out.starts_with("read: ") && short_file.out.ends_with(" != 80000: x11"));
        const bool block_cut = short_file.out.empty() && short_file.err == "\ncompress ERROR: d2\n";
        EXPECT_TRUE(ends_early || block_cut) << short_file.out << short_file.err;

        bool cut_while_reading = false;
        for (int attempt = 0; attempt < 200 && !cut_while_reading; ++attempt) {
            write_file(path("trace"), as_string(whole));
            const pid_t pid = start(TRACE_REPORT_PATH, {path("trace")});
            std::optional<int> ended;
            while (!ended) {
                int wait_status = 0;
                if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
                    ended = wait_status;  // done before it was caught with the file open
                    break;
                }
                const int fd = descriptor_of(pid, path("trace"));
                if (fd < 0) {
                    continue;
                }
                ::kill(pid, SIGSTOP);
                ASSERT_EQ(::waitpid(pid, &wait_status, WUNTRACED), pid);
                if (!WIFSTOPPED(wait_status)) {
                    ended = wait_status;
                    break;
                }
                std::optional<std::uint64_t> offset = offset_of(pid, fd);
                if (offset && *offset <= keep) {
                    ASSERT_EQ(::truncate(path("trace").c_str(), static_cast<off_t>(keep)), 0);
                    cut_while_reading = true;
                }
                ::kill(pid, SIGCONT);
                break;
            }
            child_result result = finish(pid, {}, ended);
            if (cut_while_reading) {
                EXPECT_EQ(result.status, short_file.status);
                EXPECT_EQ(result.out, short_file.out);
                EXPECT_EQ(result.err, short_file.err);
            }
        }
        EXPECT_TRUE(cut_while_reading) << "the command read past " << keep << " before it could be stopped";
    }
}

// ---- warrior-list

struct load_text_case {
    const char* name;
    std::string text;
    int status;
    std::string out;
    std::string err;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const load_text_case& c, std::ostream* os)
{
    *os << c.name;
}

const std::string MOV_LISTING = "; length 1, start 0\n   0    mov.i  $    0 , $    1\n";

const load_text_case LOAD_TEXT_CASES[] = {
    {"megabyte_comment_line", ";" + std::string(1 << 20, 'x') + "MOV.I $0, $1\nMOV.I $0, $1\n", 0, MOV_LISTING, ""},
    {"megabyte_of_blanks_inside_an_instruction", "MOV.I" + std::string(1 << 20, ' ') + "$0, $1\n", 0, MOV_LISTING, ""},
    {"megabyte_word", std::string(1 << 20, 'Q') + "\n", 1, "", "token '" + std::string(255, 'Q') + "' not an opcode\n"},
    {"nul_ends_what_the_parser_sees", std::string("MOV.I $0, $1\0\xff garbage", 23) + "\n", 0, MOV_LISTING, ""},
    {"nul_at_line_start_is_an_empty_line", std::string("\0DAT.F", 6) + "\nMOV.I $0, $1\n", 0, MOV_LISTING, ""},
    {"high_bytes_in_a_comment", "MOV.I $0, $1 ; caf\xc3\xa9 \xff\xfe\x80\n", 0, MOV_LISTING, ""},
    {"high_byte_where_an_opcode_belongs", "\xc3\xa9MOV.I $0, $1\n", 1, "", "token '\xc3' not an opcode\n"},
    {"high_byte_inside_an_operand",
     "MOV.I $\xff"
     "0, $1\n",
     1, "", "token '\xff' not an integer\n"},
};

class LoadText : public HostileInputs, public testing::WithParamInterface<load_text_case> {};

TEST_P(LoadText, WarriorListReadsEveryByteSafely)
{
    const load_text_case& c = GetParam();
    write_file(path("w.red"), c.text);
    child_result result = run(WARRIOR_LIST_PATH, {path("w.red")});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // Each loader message comes after the file and the line it concerns.
    EXPECT_EQ(result.err, c.err.empty() ? "" : path("w.red") + ":1: " + c.err);
}

INSTANTIATE_TEST_SUITE_P(Hostile, LoadText, testing::ValuesIn(LOAD_TEXT_CASES),
                         [](const testing::TestParamInfo<load_text_case>& param_info) {
                             return param_info.param.name;
                         });

// A FIFO named as the load file is refused at once, neither waited on nor read: only a regular
// file is read, once and whole.
TEST_F(HostileInputs, FifoAsLoadFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(path("w.red").c_str(), 0600), 0);
    child_result result = run(WARRIOR_LIST_PATH, {path("w.red")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "can't open file " + path("w.red") + ": not a regular file\n");
}

// ---- trace-stats: the same checks as trace-report, told as one line on standard error

// The code at the end of trace-report's diagnostic ("x6", "PATH: x3\n", "\ncompress ERROR: d1\n").
std::string report_code(const child_result& report)
{
    std::string text = report.out + report.err;
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::size_t start = text.find_last_of(" \n");
    return text.substr(start == std::string::npos ? 0 : start + 1);
}

// trace-stats fails where trace-report fails, with its code, in one line naming the file.
void expect_same_failure(const child_result& report, const child_result& stats, const std::string& culprit)
{
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(stats.status, report.status);
    EXPECT_EQ(stats.out, "");
    std::string code = report_code(report);
    std::string head = "trace-stats: " + culprit + ": offset ";
    EXPECT_TRUE(stats.err.starts_with(head)) << stats.err;
    EXPECT_TRUE(stats.err.ends_with(" (" + code + ")\n")) << stats.err << " vs " << code;
    EXPECT_EQ(stats.err.find('\n'), stats.err.size() - 1) << stats.err;
}

TEST_F(HostileInputs, TraceStatsFailsLikeTraceReportOnHostileFiles)
{
    bytes block_of_16_exabytes;
    test::append_u64(block_of_16_exabytes, ~std::uint64_t{0});
    bytes block_cut_short;
    test::append_u64(block_cut_short, 13213);
    block_cut_short.insert(block_cut_short.end(), 10, 0x78);
    struct hostile_case {
        const char* name;
        bytes content;
    };
    const hostile_case cases[] = {
        {"warrior_index_4G", u32(0xFFFFFFFF)},
        {"peer_index_4G", concat({u32(0), u32(0xFFFFFFFF), u32(1)})},
        {"record_length_4G", concat({u32(0), u32(0), u32(0xFFFFFFFF)})},
        {"block_16E", concat({u32(0), u32(0), u32(80000), block_of_16_exabytes})},
        {"block_cut_short", concat({u32(0), u32(0), u32(80000), block_cut_short})},
    };
    write_file(path("good.trc"), as_string(concat({u32(0)})));
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), as_string(c.content));
        std::vector<std::string> args{path(c.name), path("missing.trc")};
        expect_same_failure(run(TRACE_REPORT_PATH, args), run(TRACE_STATS_PATH, args), path(c.name));
    }
    // A directory opens but cannot be read; the missing file after it is never reached.
    fs::create_directory(path("folder.trc"));
    std::vector<std::string> args{path("good.trc"), path("folder.trc"), path("missing.trc")};
    expect_same_failure(run(TRACE_REPORT_PATH, args), run(TRACE_STATS_PATH, {"--html", args[0], args[1], args[2]}),
                        path("folder.trc"));
}

TEST_F(HostileInputs, TraceStatsGivesTheOsReasonForAnUnreadableFile)
{
    write_file(path("locked.trc"), as_string(good_trace()));
    fs::permissions(path("locked.trc"), fs::perms::none);
    child_options options;
    options.as_nobody = ::geteuid() == 0;
    const std::string trace_stats = reachable_copy(TRACE_STATS_PATH);
    child_result stats = run(trace_stats.c_str(), {"--json", path("locked.trc")}, options);
    if (stats.status == 125) {
        GTEST_SKIP() << "running as root, and cannot switch to user nobody to make chmod 000 bite";
    }
    EXPECT_EQ(stats.status, 1);
    EXPECT_EQ(stats.out, "");
    EXPECT_EQ(stats.err, "trace-stats: " + path("locked.trc") + ": offset 0: cannot open: Permission denied (x3)\n");
}

TEST_F(HostileInputs, TraceStatsReadsAFifoCutShortLikeARegularFile)
{
    bytes whole = good_trace();
    std::string cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() - 5));
    write_file(path("trace"), cut);
    child_result expected = run(TRACE_STATS_PATH, {path("trace")});
    fs::remove(path("trace"));
    ASSERT_EQ(::mkfifo(path("trace").c_str(), 0600), 0);
    std::thread writer([&] {
        int fd = ::open(path("trace").c_str(), O_WRONLY);
        EXPECT_EQ(::write(fd, cut.data(), cut.size()), static_cast<ssize_t>(cut.size()));
        ::close(fd);
    });
    child_result through_fifo = run(TRACE_STATS_PATH, {path("trace")});
    writer.join();
    EXPECT_EQ(expected.status, 1);
    EXPECT_TRUE(expected.err.ends_with("(d2)\n")) << expected.err;
    EXPECT_EQ(through_fifo.status, expected.status);
    EXPECT_EQ(through_fifo.out, expected.out);
    EXPECT_EQ(through_fifo.err, expected.err);
}

// A thousand files under a limit of 16 open files: one CSV row per warrior, each file's
// instructions in its row.
TEST_F(HostileInputs, TraceStatsReadsAThousandFilesUnderALowOpenFileLimit)
{
    constexpr std::uint32_t FILES = 1000;
    std::vector<std::string> args{"--csv", "warriors"};
    for (std::uint32_t i = 0; i < FILES; ++i) {
        args.push_back(path(std::string("w").append(std::to_string(i)).append(".trc")));
        write_file(args.back(), as_string(concat({u32(FILES - 1 - i), test::make_record(i, {24, 22, 22})})));
    }
    child_options options;
    options.max_open_files = 16;
    child_result result = run(TRACE_STATS_PATH, args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    std::string expected = "warrior,djn_f,mov_i,instructions\r\n";
    for (std::uint32_t r = 0; r < FILES; ++r) {
        expected += path(std::string("w").append(std::to_string(FILES - 1 - r)).append(".trc")) + ",1,2,3\r\n";
    }
    EXPECT_EQ(result.out, expected);
}

}  // namespace
}  // namespace redtrace
