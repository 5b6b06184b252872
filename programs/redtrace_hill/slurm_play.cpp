// Playing a challenge's pairings as a Slurm job array of trace-battle shards.
#include "programs/redtrace_hill/slurm_play.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "runrecord/run_record.h"

// Plays a claimed challenge by writing its warriors and a shell script to a folder, running sbatch
// until the whole array has ended, and merging the shard records into one list of pairings.
// Warriors are known by position throughout: 0 is the challenger and k + 1 is opponent k, in the
// folder names, on the command line and in the records. The caller's pairings are replaced only
// after each opponent has been found exactly once.
extern char** environ;

namespace redtrace {

namespace {

// `text` as one word of a shell script.
std::string shell_word(const std::string& text)
{
    std::string out = "'";
    for (char ch : text) {
        // Inside single quotes the shell expands nothing, but a single quote cannot stand there.
        // It is written as close, escaped quote, reopen: it's becomes 'it'\''s'.
        out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    return out + "'";
}

status failed(const std::string& message)
{
    return status_error(error_code::output_files, message);
}

status write_file(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the test below. A failed open ends up in the same test.
    out.close();
    return out ? status_ok() : failed(path.string() + ": cannot write");
}

// A warrior's file in its own folder, under the name it was submitted with (its name in results
// when it has no ;name).
status write_warrior(const std::filesystem::path& dir, const std::string& folder, const std::string& file_name,
                     const std::string& source, std::string& path)
{
    // Keeps only the last part of the name, so "a/b.red" gives "b.red". It is empty for an empty
    // name or one ending in a slash, and "warrior.red" then stands in.
    const std::filesystem::path base = std::filesystem::path(file_name).filename();
    const std::filesystem::path where = dir / folder;
    std::error_code error;
    std::filesystem::create_directories(where, error);
    if (error) {
        return failed(where.string() + ": " + error.message());
    }
    // The path handed back is relative to `dir`, because the script changes to that folder before
    // it names the warriors.
    path = (std::filesystem::path(folder) / (base.empty() ? std::filesystem::path("warrior.red") : base)).string();
    return write_file(dir / path, source);
}

status run_sbatch(const slurm_setup& setup, const std::filesystem::path& dir)
{
    // Task numbers start at 0, so 4 shards give 0-3. At least one shard is required, as 0 - 1
    // would wrap around in unsigned arithmetic.
    const std::string array = "--array=0-" + std::to_string(setup.shards - 1);
    const std::string output = "--output=" + (dir / "slurm-%a.out").string();
    const std::string chdir = "--chdir=" + dir.string();
    const std::string script = (dir / "shard.sh").string();
    // With --wait, sbatch returns only when the array has ended, and its exit status tells whether
    // a task failed. The script has to come last, since sbatch passes any words after it to the
    // script.
    std::vector<std::string> words = {setup.sbatch, "--wait", "--job-name=redtrace-hill", array, output, chdir, script};
    std::vector<char*> argv;
    // These pointers lead into the strings of `words`, which must stay unchanged until the process
    // is started.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // sbatch's own lines go to a file of the folder, not among the command's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string said = (dir / "sbatch.out").string();
    posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // Returns the error number itself and looks the command up in PATH when its name has no slash.
    const int spawned = posix_spawnp(&pid, setup.sbatch.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return failed("cannot run " + setup.sbatch);
    }
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0) {
    }
    // A process ended by a signal has no exit status; the message shows -1 for it.
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
        return failed("the Slurm jobs of " + dir.string() + " failed (sbatch --wait exited " +
                      std::to_string(WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1) + ")");
    }
    return status_ok();
}

}  // namespace

status slurm_play(const claimed_challenge& c, const slurm_setup& setup, played_challenge& played)
{
    status st = hill_prepare(c, played);
    // A challenge that failed in preparation, or that meets an empty hill, needs no jobs. The
    // status is returned as it is, and `played` stays as hill_prepare left it.
    if (!st.ok() || played.failed || played.opponents.empty()) {
        return st;
    }
    // Made absolute because the path is also used by the jobs, which do not start in this
    // directory. Challenge 7 with claim 2 gets "challenge-7-2".
    const std::filesystem::path dir = std::filesystem::absolute(setup.work_dir) /
                                      ("challenge-" + std::to_string(c.id) + "-" + std::to_string(c.claim));
    std::error_code error;
    // A leftover shard record could otherwise be read as a result of this run.
    std::filesystem::remove_all(dir, error);  // what an earlier claim of the challenge left
    std::string challenger;
    st = write_warrior(dir, "c", c.file_name, c.source, challenger);
    std::vector<std::string> opponents;
    for (std::size_t k = 0; st.ok() && k < played.opponents.size(); ++k) {
        const hill_entry* m = hill_member_entry(c, played.opponents[k]);
        // A folder for each warrior keeps two files of the same name apart. The path is filled
        // straight into the new last element, so `opponents` keeps the play order.
        st = write_warrior(dir, std::to_string(k + 1), m->file_name, m->source, opponents.emplace_back());
    }
    if (!st.ok()) {
        return st;
    }
    const battle_parameters& p = c.hill.parameters;
    // The SLURM variables are left for each task's shell to expand, so one script serves the whole
    // array: with 4 shards, task 2 plays shard "2/4". Threads fall back to 1 when Slurm sets no
    // CPU count.
    std::string command = shell_word(setup.trace_battle) + " --quiet --json --threads \"${SLURM_CPUS_PER_TASK:-1}\"" +
                          " --shard \"$SLURM_ARRAY_TASK_ID/" + std::to_string(setup.shards) + "\"" + " --seed " +
                          std::to_string(c.seed) + " --rounds " + std::to_string(p.rounds) + " --core-size " +
                          std::to_string(p.core_size) + " --cycles " + std::to_string(p.cycles) + " --max-processes " +
                          std::to_string(p.max_processes) + " --max-length " + std::to_string(p.max_length) +
                          " --min-distance " + std::to_string(p.min_distance) + " --pspace-size " +
                          std::to_string(p.pspace_size) + " --challenger " + shell_word(challenger);
    for (const std::string& path : opponents) {
        command += " " + shell_word(path);
    }
    // Each task's record appears under its final name only when whole.
    const std::string script = "#!/bin/sh\nset -e\ncd " + shell_word(dir.string()) + "\n" + command +
                               " > \"shard-$SLURM_ARRAY_TASK_ID.json.tmp\"\n"
                               "mv \"shard-$SLURM_ARRAY_TASK_ID.json.tmp\" \"shard-$SLURM_ARRAY_TASK_ID.json\"\n";
    st = write_file(dir / "shard.sh", script);
    if (st.ok()) {
        st = run_sbatch(setup, dir);
    }
    if (!st.ok()) {
        return st;
    }
    std::vector<int> seen(played.opponents.size(), 0);
    std::vector<hill_pairing> pairings(played.opponents.size());
    for (std::uint64_t k = 0; k < setup.shards; ++k) {
        const std::string path = (dir / ("shard-" + std::to_string(k) + ".json")).string();
        run_record record;
        if (st = read_run_record(path, record); !st.ok()) {
            return st;
        }
        for (const run_pairing& r : record.pairings) {
            // The order of the tests matters: b is known to lie in 1 to the number of opponents
            // before it indexes `seen`. With 3 opponents, b = 4 is refused, and so is a second b =
            // 2, whose count is already 1.
            if (r.a != 0 || r.b == 0 || r.b > played.opponents.size() || seen[r.b - 1]++ != 0) {
                return failed(path + ": a pairing of warriors " + std::to_string(r.a) + " and " + std::to_string(r.b) +
                              " that is not one of the challenge's, or played twice");
            }
            // Turns the position in the shard's command line back into the hill's own member: b =
            // 2 fills pairings[1] from opponents[1].
            pairings[r.b - 1] = {0, played.opponents[r.b - 1], static_cast<std::int64_t>(r.wins_a),
                                 static_cast<std::int64_t>(r.wins_b), static_cast<std::int64_t>(r.ties)};
        }
    }
    // Repeats were refused above, so a count other than 1 is a 0 here: no shard reported that
    // opponent.
    for (std::size_t k = 0; k < seen.size(); ++k) {
        if (seen[k] != 1) {
            return failed(dir.string() + ": no shard played the pairing with opponent " + std::to_string(k + 1));
        }
    }
    played.pairings = std::move(pairings);
    // Reached only on success; after a failure the folder stays, with the output of sbatch and the
    // tasks. An error in removing it is ignored, as the results are already in `played`.
    std::filesystem::remove_all(dir, error);
    return status_ok();
}

}  // namespace redtrace
