// redtrace-hill: hills of Redcode warriors kept in an SQLite database.
#include <pthread.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/file_bytes.h"
#include "common/output.h"
#include "hill/hill_queue.h"
#include "hill/hill_store.h"
#include "hill_web/hill_json.h"
#include "hill_web/hill_server.h"
#include "programs/redtrace_hill/hill_text.h"
#include "programs/redtrace_hill/options.h"
#include "programs/redtrace_hill/slurm_play.h"
#include "programs/support/failure.h"

namespace {

using namespace redtrace;

constexpr char PROGRAM[] = "redtrace-hill";

// Test hook: with REDTRACE_HILL_TEST_PAUSE_BEFORE_COMMIT=MS in the environment, a worker says
// "committing challenge N" on standard error and waits MS milliseconds just before COMMIT, so a
// test can kill it inside the transaction.
std::function<void()> pause_before_commit(std::int64_t challenge)
{
    const char* pause = std::getenv("REDTRACE_HILL_TEST_PAUSE_BEFORE_COMMIT");
    if (pause == nullptr) {
        return {};
    }
    const long milliseconds = std::strtol(pause, nullptr, 10);
    return [challenge, milliseconds] {
        std::fprintf(stderr, "%s: committing challenge %lld\n", PROGRAM, static_cast<long long>(challenge));
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
}

// trace-battle for the Slurm tasks: $TRACE_BATTLE, else the one beside this program, else PATH's.
std::string trace_battle_command()
{
    if (const char* named = std::getenv("TRACE_BATTLE"); named != nullptr && *named != 0) {
        return named;
    }
    std::error_code error;
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "trace-battle";
    return !error && std::filesystem::exists(beside, error) ? beside.string() : "trace-battle";
}

// Claims, plays and commits one challenge; `played_one` is false when none could be claimed.
// With `slurm` its pairings are played there, else here on `threads` threads.
status play_one(hill_db& db, unsigned threads, const slurm_setup* slurm, bool& played_one)
{
    claimed_challenge challenge;
    status st = hill_claim(db, hill_this_worker(), played_one, challenge);
    if (!st.ok() || !played_one) {
        return st;
    }
    played_challenge played;
    if (slurm != nullptr) {
        // A cluster that fails is not the challenge's fault: it stays claimed, and goes back to
        // the queue once this process has ended.
        if (status play = slurm_play(challenge, *slurm, played); !play.ok()) {
            return play;
        }
    } else if (status play = hill_play(challenge, threads, played); !play.ok()) {
        // The challenge could not be played at all: it fails rather than return to the queue for ever.
        played = played_challenge{};
        played.failed = true;
        played.messages = play.message + "\n";
    }
    st = hill_commit(db, challenge, played, pause_before_commit(challenge.id));
    if (st.ok()) {
        std::printf("challenge %lld on %s: %s\n", static_cast<long long>(challenge.id), challenge.hill.name.c_str(),
                    played.failed ? "failed" : "done");
        std::fflush(stdout);
    }
    return st;
}

void pause_a_little()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

int run_queue(hill_db& db, const hill_command& command)
{
    slurm_setup slurm;
    slurm.shards = command.shards;
    slurm.trace_battle = trace_battle_command();
    if (const char* sbatch = std::getenv("SBATCH"); sbatch != nullptr && *sbatch != 0) {
        slurm.sbatch = sbatch;
    }
    slurm.work_dir = command.words[0] + ".slurm";
    for (;;) {
        bool played_one = false;
        if (status st = play_one(db, command.threads, command.slurm ? &slurm : nullptr, played_one); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        if (played_one) {
            if (command.once) {
                return 0;
            }
            continue;
        }
        std::int64_t queued = 0;
        std::int64_t playing = 0;
        if (status st = hill_queue_counts(db, queued, playing); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        // Queued challenges that cannot be claimed wait for another worker's challenge of their hill.
        if (queued == 0 || command.once) {
            return 0;
        }
        pause_a_little();
    }
}

int submit(hill_db& db, const hill_command& command)
{
    const std::string& path = command.words[2];
    // Read once, a regular file only: the store then refuses a source over its own limit.
    std::string source;
    if (status read = read_file_bytes(path, file_read_rules{}, source); !read.ok()) {
        const char* what = read.code == error_code::load_read ? ": can't read file: " : ": can't open file: ";
        return report_failure(PROGRAM, status_error(read.code, path + what + read.message));
    }
    std::int64_t id = 0;
    if (status st = hill_submit(db, command.words[1], command.player, path, source, id); !st.ok()) {
        return report_failure(PROGRAM, st);
    }
    if (!command.wait) {
        std::printf("challenge %lld queued\n", static_cast<long long>(id));
        return finish_standard_output(PROGRAM) ? 0 : 1;
    }
    for (;;) {
        hill_challenge_row row;
        if (status st = hill_challenge(db, id, row); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        if (row.status == "failed") {
            std::fprintf(stderr, "%s", row.messages.c_str());
            std::fprintf(stderr, "%s: challenge %lld failed\n", PROGRAM, static_cast<long long>(id));
            return 1;
        }
        if (row.status == "done") {
            return finish_standard_output(PROGRAM) ? 0 : 1;
        }
        bool played_one = false;
        if (status st = play_one(db, command.threads, nullptr, played_one); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        if (!played_one) {
            pause_a_little();
        }
    }
}

// Serves until SIGTERM or SIGINT: the signals are taken by this thread alone, so no other thread
// is interrupted, and stopping waits for the requests and challenges under way.
int serve(const hill_command& command)
{
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // Blocked before any thread starts, so every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A client that goes away while being answered must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    hill_server_options options;
    options.database = command.words[0];
    options.host = command.listen_host;
    options.port = command.listen_port;
    options.workers = command.workers;
    options.queue_limit = command.queue_limit;
    options.log = [](const std::string& line) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, line.c_str());
        std::fflush(stderr);
    };
    options.before_commit = pause_before_commit;
    hill_server server(options);
    if (status st = server.start(); !st.ok()) {
        return report_failure(PROGRAM, st);
    }
    const bool bracketed = command.listen_host.find(':') != std::string::npos;
    std::fprintf(stderr, "%s: listening on http://%s%s%s:%d\n", PROGRAM, bracketed ? "[" : "",
                 command.listen_host.c_str(), bracketed ? "]" : "", server.port());
    std::fflush(stderr);
    int taken = 0;
    sigwait(&stop_signals, &taken);
    std::fprintf(stderr, "%s: stopping\n", PROGRAM);
    std::fflush(stderr);
    server.stop();
    std::fprintf(stderr, "%s: stopped\n", PROGRAM);
    return 0;
}

int act(hill_db& db, const hill_command& command)
{
    const std::string& action = command.action;
    std::string text;
    if (action == "create") {
        hill_settings settings;
        settings.name = command.words[1];
        settings.parameters = command.parameters;
        settings.size = command.size;
        settings.open = command.open;
        settings.challenges_per_hour = command.challenges_per_hour;
        if (status st = hill_create(db, settings); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
    } else if (action == "player") {
        std::string token;
        if (status st = hill_add_player(db, command.words[1], token); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        text = token + "\n";
        std::fprintf(stderr, "%s: the token of player '%s' is shown only this once\n", PROGRAM,
                     command.words[1].c_str());
    } else if (action == "submit") {
        return submit(db, command);
    } else if (action == "run") {
        return run_queue(db, command);
    } else if (action == "standings") {
        std::vector<hill_standing_row> rows;
        if (status st = hill_standings(db, command.words[1], rows); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        text =
            command.json ? hill_standings_json(command.words[1], rows) : format_standings_text(command.words[1], rows);
    } else if (action == "history") {
        std::vector<hill_challenge_row> rows;
        if (status st = hill_history(db, command.words[1], rows); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
        text = command.json ? hill_history_json(rows) : format_history_text(rows);
    } else if (action == "backup") {
        if (status st = hill_backup(db, command.words[1]); !st.ok()) {
            return report_failure(PROGRAM, st);
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish_standard_output(PROGRAM) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    hill_command command;
    if (const command_start start = parse_hill_command(argc, argv, command); !start.run()) {
        return start.exit_status;
    }
    if (command.action == "serve") {
        return serve(command);
    }
    hill_db db;
    if (status opened = hill_open(command.words[0], db); !opened.ok()) {
        return report_failure(PROGRAM, opened);
    }
    return act(db, command);
}
