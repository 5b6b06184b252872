// Tests of the output set: where each kind of name goes, FIFOs and standard output written in
// place, links followed to their target, temporary names nobody can plant, a failed open that
// changes nothing.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "programs/run_output/output_path.h"
#include "programs/run_output/output_set.h"
#include "tests/programs/run_output/folder_tree.h"

namespace redtrace {
namespace {

using namespace testing_files;

// Writes `text` as the only entry `name` of a set and commits it.
status write_one(const std::string& name, const std::string& text)
{
    // Shows the order a set needs: add the entries, open, write by the index that adding returned,
    // then commit. A failed step skips the later ones.
    output_set set;
    const std::size_t k = output_set_add(set, name, output_rules::single_file, "");
    status st = output_set_open(set);
    if (st.ok()) {
        st = output_set_write(set, k, text);
    }
    if (st.ok()) {
        st = output_set_commit(set);
    }
    // Reached after a failure of any of the three steps, including the commit. The status returned
    // is still that of the failed step.
    if (!st.ok()) {
        output_set_discard(set);
    }
    return st;
}

// Reads a FIFO to its end on a thread. `finish` waits for it; when the writer never came (a
// failed test), it opens the FIFO itself so the reader is not left waiting.
struct fifo_reader {
    std::string path;
    std::string received;
    std::thread thread;

    explicit fifo_reader(std::string fifo) : path(std::move(fifo))
    {
        // Started in the constructor's body, when `path` and `received` already exist. The thread
        // uses them through `this`, so the object has to stay in place while it runs.
        thread = std::thread([this] {
            // Blocks until some writer opens the FIFO, which is why this cannot run on the test's
            // own thread.
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char buffer[4096];
            // Ends when read returns 0, once the last writer has closed its end, or on an error.
            // If the open failed, the loop body never runs.
            for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
                received.append(buffer, static_cast<std::size_t>(n));
            }
            if (fd >= 0) {
                ::close(fd);
            }
        });
    }

    // Pass true only if a writer has opened the FIFO: otherwise the reader still waits in open and
    // the join never returns. `received` belongs to the thread until the join, so it needs no lock
    // and must not be read earlier.
    const std::string& finish(bool writer_came)
    {
        if (!writer_came) {
            // Blocks until the reader has opened its end, then gives it an end of file.
            int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
            }
        }
        thread.join();
        return received;
    }

    // Covers a test that leaves early through an ASSERT. Destroying a std::thread that is still
    // joinable ends the program, so the thread is released and joined here unless finish() has
    // already done it.
    ~fifo_reader()
    {
        if (thread.joinable()) {
            finish(false);
        }
    }
};

TEST(OutputPath, EachKindOfNameGoesWhereTheRulesSay)
{
    const fs::path dir = test_dir();
    write_file(dir / "plain", "x");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "target", "t");
    fs::create_symlink("sub/target", dir / "relative");       // relative to the link's folder
    fs::create_symlink(dir / "relative", dir / "chain");      // a link to a link
    fs::create_symlink("target", dir / "sub" / "inner");      // relative inside sub/
    fs::create_symlink("missing", dir / "sub" / "dangling");  // made where it points
    fs::create_symlink(dir / "fifo", dir / "to-fifo");
    fs::create_symlink(dir / "folder", dir / "to-folder");
    // These two links point at each other, so following either one never reaches a file and has to
    // end in ELOOP.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const std::string d = dir.string() + "/";
    // Where `reason` is set, the name must be refused with exactly that text, and `kind` and
    // `path` are placeholders that the loop does not check.
    struct row {
        std::string name;
        output_rules rules;
        std::string reason;  // empty: found
        output_kind kind;
        std::string path;
    };
    const auto single = output_rules::single_file;
    const auto run = output_rules::run_file;
    // The same names are tried under both rules. single_file follows links and accepts a FIFO;
    // run_file takes only a new name or a regular file and refuses a link even if its target is a
    // regular file.
    const std::vector<row> rows = {
        {"-", single, "", output_kind::standard_output, "-"},
        {d + "new", single, "", output_kind::replaced, d + "new"},
        {d + "plain", single, "", output_kind::replaced, d + "plain"},
        {d + "relative", single, "", output_kind::replaced, d + "sub/target"},
        {d + "chain", single, "", output_kind::replaced, d + "sub/target"},
        {d + "sub/inner", single, "", output_kind::replaced, d + "sub/target"},
        {d + "sub/dangling", single, "", output_kind::replaced, d + "sub/missing"},
        {d + "fifo", single, "", output_kind::direct, d + "fifo"},
        {d + "to-fifo", single, "", output_kind::direct, d + "to-fifo"},  // opened through the link
        {d + "folder", single, std::strerror(EISDIR), output_kind::replaced, ""},
        {d + "to-folder", single, std::strerror(EISDIR), output_kind::replaced, ""},
        {d + "loop-a", single, std::strerror(ELOOP), output_kind::replaced, ""},
        {d + "new", run, "", output_kind::replaced, d + "new"},
        {d + "plain", run, "", output_kind::replaced, d + "plain"},
        {d + "relative", run, "not a regular file", output_kind::replaced, ""},
        {d + "fifo", run, "not a regular file", output_kind::replaced, ""},
        {d + "folder", run, "not a regular file", output_kind::replaced, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name + (r.rules == run ? " in a run's folder" : ""));
        output_place place;
        EXPECT_EQ(find_output_place(r.name, r.rules, place), r.reason);
        if (r.reason.empty()) {
            EXPECT_EQ(place.kind, r.kind);
            // Both sides are normalized as text only, so a different spelling such as an extra "."
            // passes, but a link that was not resolved would still show as a different path.
            EXPECT_EQ(fs::path(place.path).lexically_normal(), fs::path(r.path).lexically_normal());
        }
    }
    // "-" in a run's folder would be a file of that name, as any other.
    output_place place;
    EXPECT_EQ(find_output_place("-", run, place), "");
    EXPECT_EQ(place.kind, output_kind::replaced);
}

TEST(OutputSet, AFifoIsWrittenInPlaceForItsReader)
{
    const fs::path dir = test_dir();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The reader has to be running before the write, since a FIFO opened for writing needs someone
    // at the other end.
    fifo_reader reader((dir / "pipe").string());
    // 3 << 20 is 3,145,728 bytes, so the writer cannot finish unless the reader drains the FIFO at
    // the same time.
    std::string text(3 << 20, 'f');  // more than a FIFO holds and more than waits in memory
    text.back() = '\n';
    status written = write_one((dir / "pipe").string(), text);
    // Joined before the ASSERT, so the thread has ended and `received` is complete whether or not
    // the write succeeded.
    const std::string& received = reader.finish(written.ok());
    ASSERT_TRUE(written.ok()) << written.message;
    EXPECT_EQ(received, text);
    // The FIFO is still a FIFO and stands alone: no regular file was renamed over it, and no
    // temporary file was left beside it.
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"pipe", "<fifo>"}}));
}

TEST(OutputSet, ALocalSocketIsConnectedToAndWritten)
{
    const fs::path dir = test_dir();
    const std::string path = (dir / "sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero. The copy below does not add one;
    // it is there because `address` starts zeroed.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The socket listens before either side starts, so a connection made before the thread reaches
    // accept waits in the queue instead of being refused.
    ASSERT_EQ(::listen(listener, 1), 0);
    std::string received;
    std::thread reader([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    status written = write_one(path, "over a socket\n");
    if (!written.ok()) {
        ::shutdown(listener, SHUT_RDWR);  // lets accept return
    }
    // Makes `received` complete and readable from this thread. The ASSERT waits until after the
    // join, because leaving the test with a running thread would end the program.
    reader.join();
    ::close(listener);
    ASSERT_TRUE(written.ok()) << written.message;
    EXPECT_EQ(received, "over a socket\n");
    // The name must still be a socket, not a regular file put in its place.
    EXPECT_EQ(fs::status(path).type(), fs::file_type::socket);
    // Entries are counted directly because tree() has no case for sockets and would try to read
    // this one as a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // nothing beside it
}

TEST(OutputSet, ALinkStaysAndItsFinalTargetIsReplaced)
{
    const fs::path dir = test_dir();
    fs::create_directories(dir / "far");
    write_file(dir / "far" / "page.html", "old page");
    // Two links in a row: page.html leads to hop, and hop leads to far/page.html in another
    // folder. Only the last name may be replaced.
    fs::create_symlink(dir / "far" / "page.html", dir / "hop");
    fs::create_symlink("hop", dir / "page.html");
    status written = write_one((dir / "page.html").string(), "new page");
    ASSERT_TRUE(written.ok()) << written.message;
    // The temporary file was made beside the target: no file is left in either folder.
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"far", "<dir>"},
                                                             {"far/page.html", "new page"},
                                                             {"hop", "-> " + (dir / "far" / "page.html").string()},
                                                             {"page.html", "-> hop"}}));
}

TEST(OutputSet, DashIsStandardOutput)
{
    const fs::path dir = test_dir();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Keeps the real standard output so that it can be put back before any check, and gtest's
    // messages do not end up in the pipe.
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    // After this, the original write end is closed, so descriptor 1 is the pipe's only writer.
    // Putting the real output back then closes the pipe for writing.
    ASSERT_EQ(::dup2(ends[1], STDOUT_FILENO), STDOUT_FILENO);
    ::close(ends[1]);
    // The short text fits in the pipe's buffer, so the write completes although nobody reads until
    // later.
    status written = write_one("-", "to the pipe\n");
    // Standard output stays open for the command after the set is done with it.
    const bool still_open = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    char buffer[64] = {};
    // With no writer left, this returns 0 instead of blocking if nothing was written.
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
    ::close(ends[0]);
    ASSERT_TRUE(written.ok()) << written.message;
    // The value was taken before the saved output was put back, since that step makes the
    // descriptor valid in any case.
    EXPECT_TRUE(still_open);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "to the pipe\n");
    EXPECT_TRUE(tree(dir).empty());  // no file named "-" anywhere it could be made
    // symlink_status looks at the name itself, so even a dangling link called "-" in the working
    // folder would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status("-")));
}

TEST(OutputSet, LinksPlantedAtGuessableNamesAreNeverWritten)
{
    const fs::path dir = test_dir();
    write_file(dir / "victim", "precious");
    write_file(dir / "out.csv", "old");
    // The names a process id would give, and a few more guesses: none is used.
    const std::string pid = std::to_string(static_cast<long>(::getpid()));
    for (const std::string& guess : std::vector<std::string>{".tmp" + pid, ".old" + pid, ".tmp", ".tmp0", ".old"}) {
        // Each link leads to `victim`, so a write that went through one of them would change the
        // text "precious".
        fs::create_symlink(dir / "victim", dir / ("out.csv" + guess));
    }
    // The folder as it must remain, without out.csv, the one entry that is meant to change.
    const std::map<std::string, std::string> planted = [&] {
        std::map<std::string, std::string> links = tree(dir);
        links.erase("out.csv");
        return links;
    }();
    std::vector<std::string> temporaries;
    // Two complete rounds on one final name. The second replaces the "new 0" of the first, so the
    // file ends as "new 1", and the two temporary names can be compared.
    for (int k = 0; k < 2; ++k) {
        output_set set;
        output_set_add(set, (dir / "out.csv").string(), output_rules::single_file, "");
        ASSERT_TRUE(output_set_open(set).ok());
        // Taken after the open, which is what chooses the name.
        temporaries.push_back(set.entries[0].temporary_path);
        ASSERT_TRUE(output_set_write(set, 0, std::string("new ") + std::to_string(k)).ok());
        ASSERT_TRUE(output_set_commit(set).ok());
    }
    // Each run draws its own name: FINAL.tmp and a random part.
    const std::string base = (dir / "out.csv.tmp").string();
    for (const std::string& t : temporaries) {
        EXPECT_EQ(t.substr(0, base.size()), base);
        // The random part has six characters: out.csv.tmp plus six more.
        EXPECT_EQ(t.size(), base.size() + 6);
        EXPECT_FALSE(planted.contains(fs::path(t).filename().string())) << t;
    }
    EXPECT_NE(temporaries[0], temporaries[1]);
    std::map<std::string, std::string> want = planted;
    want["out.csv"] = "new 1";
    // Comparing the whole folder shows three things at once: the planted links are untouched,
    // out.csv has the new text, and no temporary or backup file remains.
    EXPECT_EQ(tree(dir), want);
    EXPECT_EQ(read_text(dir / "victim"), "precious");
}

// The name parts the next test draws, in order: names it can plant something at first.
const char* const DRAWS[] = {"taken", "free0", "taken", "free0", "free1"};
// Kept outside the function because planted_first() takes no arguments. A test that uses it must
// set this to 0 first, or the draws begin in the middle of the list.
std::size_t next_draw = 0;

// The remainder wraps around after the fifth name, so extra draws start over instead of reading
// past the array.
std::string planted_first()
{
    return DRAWS[next_draw++ % std::size(DRAWS)];
}

// Traces the five draws. The open tries .tmptaken, which exists, and takes .tmpfree0. The commit
// needs a backup name: .oldtaken exists, .oldfree0 is a dangling link and counts as taken, so
// .oldfree1 is used.
TEST(OutputSet, ANameTakenByAPlantedLinkIsPassedOverNotFollowed)
{
    const fs::path dir = test_dir();
    write_file(dir / "victim", "precious");
    write_file(dir / "out.csv", "old");
    fs::create_symlink(dir / "victim", dir / "out.csv.tmptaken");
    fs::create_symlink(dir / "victim", dir / "out.csv.oldtaken");
    fs::create_symlink(dir / "gone", dir / "out.csv.oldfree0");  // a dangling link takes its name too
    output_set set;
    next_draw = 0;
    // Replaces the source of the random name parts, and has to be set before the open, which draws
    // the first name.
    set.name_part = planted_first;
    output_set_add(set, (dir / "out.csv").string(), output_rules::single_file, "");
    ASSERT_TRUE(output_set_open(set).ok());
    EXPECT_EQ(set.entries[0].temporary_path, (dir / "out.csv.tmpfree0").string());
    ASSERT_TRUE(output_set_write(set, 0, std::string("new")).ok());
    status committed = output_set_commit(set);
    ASSERT_TRUE(committed.ok()) << committed.message;
    EXPECT_EQ(set.entries[0].backup_path, (dir / "out.csv.oldfree1").string());
    // The backup existed only during the commit: .oldfree1 is gone from the folder, while the
    // three planted links still lead where they did.
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{{"victim", "precious"},
                                                             {"out.csv", "new"},
                                                             {"out.csv.tmptaken", "-> " + (dir / "victim").string()},
                                                             {"out.csv.oldtaken", "-> " + (dir / "victim").string()},
                                                             {"out.csv.oldfree0", "-> " + (dir / "gone").string()}}));
}

TEST(OutputSet, AnEntryThatCannotBeWrittenIsFoundBeforeAnyFileIsMade)
{
    const fs::path dir = test_dir();
    write_file(dir / "a.trc", "old a");
    write_file(dir / "b.trc", "old b");
    fs::create_directory(dir / "log");
    const std::map<std::string, std::string> before = tree(dir);
    output_set set;
    // The last argument goes into error messages directly before the path, so it carries its own
    // trailing space.
    output_set_add(set, (dir / "a.trc").string(), output_rules::run_file, "trace ");
    output_set_add(set, (dir / "b.trc").string(), output_rules::run_file, "trace ");
    // The entry that cannot be written comes last, after two good ones. The folder can only stay
    // unchanged if every entry is examined before the first temporary file is made.
    output_set_add(set, (dir / "log").string(), output_rules::single_file, "rounds log ");
    status opened = output_set_open(set);
    EXPECT_FALSE(opened.ok());
    EXPECT_EQ(opened.message, "cannot write rounds log " + (dir / "log").string() + ": " + std::strerror(EISDIR));
    EXPECT_EQ(tree(dir), before);
    // After a failed open the set refuses both writing and committing, so a caller that goes on
    // regardless still changes nothing.
    EXPECT_FALSE(output_set_write(set, 0, std::string("late")).ok());
    EXPECT_FALSE(output_set_commit(set).ok());
    EXPECT_EQ(tree(dir), before);
}

TEST(OutputSet, TwoEntriesThatWouldReplaceOneFileAreRefused)
{
    const fs::path dir = test_dir();
    fs::create_directories(dir / "run");
    write_file(dir / "run" / "0-imp.trc", "old trace");
    fs::create_symlink(dir / "run" / "0-imp.trc", dir / "log-link");
    const std::map<std::string, std::string> before = tree(dir);
    // The same file through a link, through another spelling of its folder, and by the same name.
    for (const fs::path& second : {dir / "log-link", dir / "run" / "." / "0-imp.trc", dir / "run" / "0-imp.trc"}) {
        SCOPED_TRACE(second.string());
        output_set set;
        output_set_add(set, (dir / "run" / "0-imp.trc").string(), output_rules::run_file, "trace ");
        output_set_add(set, second.string(), output_rules::single_file, "rounds log ");
        status opened = output_set_open(set);
        EXPECT_FALSE(opened.ok());
        // The error names the second entry as it was given, through the link or with the extra
        // ".", and then the first entry it collides with.
        EXPECT_EQ(opened.message, "cannot write rounds log " + second.string() + ": it is also written as " +
                                      (dir / "run" / "0-imp.trc").string());
        EXPECT_EQ(tree(dir), before);
    }
    // Different names in the same folders open as usual.
    output_set set;
    output_set_add(set, (dir / "run" / "a.trc").string(), output_rules::run_file, "trace ");
    output_set_add(set, (dir / "b.csv").string(), output_rules::single_file, "rounds log ");
    ASSERT_TRUE(output_set_open(set).ok());
    // Opening made temporary files for both entries. Discarding has to remove them without
    // touching any final name, so the folder is as before.
    output_set_discard(set);
    EXPECT_EQ(tree(dir), before);
}

TEST(OutputSet, AFailedCommitDoesNotUndoWhatWentToAFifoButRestoresTheFiles)
{
    const fs::path dir = test_dir();
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    write_file(dir / "kept", "old kept");
    // Must start before the open, which already opens the FIFO for writing and needs a reader
    // there.
    fifo_reader reader((dir / "pipe").string());
    output_set set;
    // The order matters: `kept` comes before the entry that will fail, so its old text has to be
    // brought back and not merely left alone.
    output_set_add(set, (dir / "kept").string(), output_rules::run_file, "");
    output_set_add(set, (dir / "pipe").string(), output_rules::single_file, "rounds log ");
    output_set_add(set, (dir / "late").string(), output_rules::run_file, "");
    status opened = output_set_open(set);
    ASSERT_TRUE(opened.ok()) << opened.message;  // the reader's end was opened: it sees an end of file
    ASSERT_TRUE(output_set_write(set, 0, std::string("new kept")).ok());
    ASSERT_TRUE(output_set_write(set, 1, std::string("streamed\n")).ok());
    // `late` was a free name when the set was opened. A file cannot be renamed over a folder, so
    // the failure appears only during the commit.
    fs::create_directories(dir / "late" / "inside");  // the last rename fails
    EXPECT_FALSE(output_set_commit(set).ok());
    // True is right although the commit failed, because the FIFO was opened and written. The join
    // returns only once the set has closed its end.
    EXPECT_EQ(reader.finish(true), "streamed\n");
    // `kept` has its old text again, the folder in the way is untouched, and neither temporary nor
    // backup files remain.
    EXPECT_EQ(tree(dir), (std::map<std::string, std::string>{
                             {"kept", "old kept"}, {"pipe", "<fifo>"}, {"late", "<dir>"}, {"late/inside", "<dir>"}}));
}

}  // namespace
}  // namespace redtrace
