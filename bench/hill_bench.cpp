// hill-bench: a challenge's claim, play and commit timed apart on a hill of N warriors.
//   hill-bench DB [--warriors N] [--rounds R] [--challenges K]
// Fills a new hill of size N in DB with N made-up warriors (tiny preset), then plays K more
// challenges, each making one warrior leave, and prints the median of each part and the
// commit's share of the whole challenge.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hill/hill_queue.h"
#include "hill/hill_store.h"

namespace {

using namespace redtrace;
using clock_type = std::chrono::steady_clock;

// A stone that bombs with step 4 k + 6 from its own name: every k gives another load file.
std::string made_warrior(int k)
{
    return ";redcode-94\n;name w" + std::to_string(k) + "\n;author hill-bench\nstart add.ab #" +
           std::to_string(4 * k + 6) + ", ptr\n mov.i bomb, @ptr\nptr jmp start, 0\nbomb dat >1, >1\n end start\n";
}

bool ok(const status& st)
{
    if (!st.ok()) {
        std::fprintf(stderr, "hill-bench: %s\n", st.message.c_str());
    }
    return st.ok();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: hill-bench DB [--warriors N] [--rounds R] [--challenges K]\n");
        return 2;
    }
    int warriors = 100;
    int rounds = 20;
    int challenges = 9;
    for (int k = 2; k + 1 < argc; k += 2) {
        const std::string_view option = argv[k];
        const int value = std::atoi(argv[k + 1]);
        if (option == "--warriors") {
            warriors = value;
        } else if (option == "--rounds") {
            rounds = value;
        } else if (option == "--challenges") {
            challenges = value;
        }
    }
    hill_db db;
    hill_settings settings;
    settings.name = "bench";
    settings.parameters.core_size = 800;
    settings.parameters.cycles = 8000;
    settings.parameters.max_processes = 800;
    settings.parameters.max_length = 20;
    settings.parameters.min_distance = 20;
    settings.parameters.pspace_size = 50;
    settings.parameters.rounds = rounds;
    settings.size = warriors;
    std::string token;
    if (!ok(hill_open(argv[1], db)) || !ok(hill_create(db, settings)) || !ok(hill_add_player(db, "bench", token))) {
        return 1;
    }
    std::vector<double> claim_times;
    std::vector<double> play_times;
    std::vector<double> commit_times;
    for (int k = 0; k < warriors + challenges; ++k) {
        std::int64_t id = 0;
        if (!ok(hill_submit(db, "bench", "bench", "w.red", made_warrior(k), id))) {
            return 1;
        }
        const auto start = clock_type::now();
        claimed_challenge challenge;
        bool claimed = false;
        if (!ok(hill_claim(db, hill_this_worker(), claimed, challenge)) || !claimed) {
            return 1;
        }
        const auto claimed_at = clock_type::now();
        played_challenge played;
        if (!ok(hill_play(challenge, 2, played))) {
            return 1;
        }
        const auto played_at = clock_type::now();
        if (!ok(hill_commit(db, challenge, played))) {
            return 1;
        }
        if (k >= warriors) {
            claim_times.push_back(std::chrono::duration<double>(claimed_at - start).count());
            play_times.push_back(std::chrono::duration<double>(played_at - claimed_at).count());
            commit_times.push_back(seconds_since(played_at));
        }
    }
    const double claim = median(claim_times);
    const double play = median(play_times);
    const double commit = median(commit_times);
    std::printf("hill of %d warriors, %d rounds, %d challenges timed (medians)\n", warriors, rounds, challenges);
    std::printf("claim  %.4f s\nplay   %.4f s\ncommit %.4f s (%.1f%% of the challenge)\n", claim, play, commit,
                100.0 * commit / (claim + play + commit));
    return 0;
}
