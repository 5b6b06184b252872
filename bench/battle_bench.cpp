// Benchmark of the simulator: untraced against a plain interpreter on the same battles, traced
// and profiled (per-offset counts) against untraced, one thread against two; medians of
// repeated runs, printed side by side.
//
//   battle-bench [--rounds N] [--repeat K] [--cycles C] WARRIOR.red...
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battle/tournament.h"
#include "bench/plain_interpreter.h"
#include "loader/warrior.h"

namespace {

using namespace redtrace;

// The machine may be shared: single-thread figures use the process's CPU time, which other
// processes do not inflate; thread scaling needs wall-clock time.
double cpu_now()
{
    // This clock adds up the CPU time of all threads in the process, so work split over two
    // threads would not look faster on it.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The steady clock has an arbitrary starting point, so only differences between two calls mean
// anything. It is not moved by changes to the system time.
double wall_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Takes its own copy, because sorting reorders it. An even count yields the upper of the two
// middle values: of 4 values, index 2. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs each piece of work `repeat` times, interleaved, and returns the median time of each.
std::vector<double> median_times(int repeat, double (*clock)(), const std::vector<std::function<void()>>& works)
{
    // Indexed by work first and repeat second, so each inner list goes to median as it is.
    std::vector<std::vector<double>> times(works.size());
    // Repeats are the outer loop, so a slow spell of the machine falls on all the works and not on
    // one of them, which keeps their ratios steadier.
    for (int k = 0; k < repeat; ++k) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            double start = clock();
            works[w]();
            times[w].push_back(clock() - start);
        }
    }
    std::vector<double> medians;
    for (const auto& t : times) {
        medians.push_back(median(t));
    }
    return medians;
}

// Sum of the encoded record bytes handed to the sink for both warriors of every pairing.
struct traced_totals {
    std::uint64_t bytes = 0;
};

// Plays one whole tournament and exits the program on failure, so callers use the result without
// checking a status. With a null totals, the records are still handed to the sink but not counted.
tournament_result tournament(const std::vector<redcode_warrior>& warriors, const battle_parameters& p, unsigned threads,
                             bool traced, traced_totals* totals, bool profile = false)
{
    tournament_options options;
    options.threads = threads;
    options.traced = traced;
    options.profile = profile;
    tournament_result result;
    pairing_sink sink = [&](const pairing_result&, std::span<const unsigned char> a, std::span<const unsigned char> b,
                            std::span<const round_record>) {
        // The sink runs on the caller's thread, so this sum needs no lock even with several worker
        // threads.
        if (totals != nullptr) {
            totals->bytes += a.size() + b.size();
        }
        return status_ok();
    };
    status st = run_tournament(warriors, p, options, sink, nullptr, result);
    if (!st.ok()) {
        std::fprintf(stderr, "battle-bench: %s\n", st.message.c_str());
        std::exit(1);
    }
    return result;
}

// Times the simulator against the plain interpreter, then checks that both played the same battles
// before printing a row. The reference must come from the same warriors and parameters p, or the
// check fails.
void compare_with_plain(const std::vector<redcode_warrior>& warriors, const battle_parameters& p,
                        const tournament_result& reference, const char* label, int repeat)
{
    std::vector<pairing_result> plain;
    std::vector<double> t =
        median_times(repeat, cpu_now,
                     {
                         [&] { tournament(warriors, p, 1, false, nullptr); },
                         [&] {
                             // Each repeat starts over, so after the timing plain holds the
                             // pairings of the last repeat only.
                             plain.clear();
                             // Numbers the pairings in play order, since the number decides the
                             // placements. Three warriors give (0,1) = 0, (0,2) = 1 and (1,2) = 2,
                             // which is also the order of reference.pairings.
                             std::uint64_t index = 0;
                             for (std::uint32_t i = 0; i < warriors.size(); ++i) {
                                 for (std::uint32_t j = i + 1; j < warriors.size(); ++j) {
                                     plain.push_back(bench::plain_pairing(p, warriors[i], warriors[j], index++));
                                 }
                             }
                         },
                     });
    double sim_time = t[0];
    double plain_time = t[1];
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const pairing_result& r = reference.pairings[k];
        // A speed ratio means nothing if the two sides did different work, so any difference in
        // instructions, wins or ties ends the run.
        if (plain[k].executed != r.executed || plain[k].wins_a != r.wins_a || plain[k].ties != r.ties) {
            std::fprintf(stderr, "battle-bench: the plain interpreter disagrees on pairing %zu\n", k);
            std::exit(1);
        }
    }
    double instructions = static_cast<double>(reference.executed);
    // Both speeds use the same instruction count, so their ratio is just the ratio of the times.
    // For 2e9 instructions in 4 s against 10 s, the row shows 500.0, 200.0 and 2.50x; above 1 the
    // simulator is faster.
    std::printf("%-28s %12.0f %10.1f %10.1f %8.2fx\n", label, instructions, instructions / sim_time / 1e6,
                instructions / plain_time / 1e6, plain_time / sim_time);
}

}  // namespace

int main(int argc, char** argv)
{
    battle_parameters p;
    p.rounds = 50;
    int repeat = 5;
    std::vector<redcode_warrior> warriors;
    for (int k = 1; k < argc; ++k) {
        // An option is recognised only with a value after it, and ++k consumes that value so that
        // it is not loaded as a warrior.
        if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc) {
            p.rounds = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--repeat") == 0 && k + 1 < argc) {
            repeat = std::atoi(argv[++k]);
        } else if (std::strcmp(argv[k], "--cycles") == 0 && k + 1 < argc) {
            p.cycles = std::atoi(argv[++k]);
        } else {
            warrior loaded{};
            load_warrior_file(argv[k], &loaded, static_cast<std::int32_t>(p.core_size));
            warriors.push_back(to_redcode_warrior(loaded));
        }
    }
    // A pairing needs two warriors, and median needs at least one time. atoi returns 0 for text
    // that is not a number, so such a value for rounds or repeat also ends here.
    if (warriors.size() < 2 || repeat < 1 || p.rounds < 1) {
        std::fprintf(stderr, "usage: battle-bench [--rounds N] [--repeat K] [--cycles C] WARRIOR.red...\n");
        return 2;
    }
    std::printf("%zu warriors, %lld rounds per pairing, %lld cycles, medians of %d runs\n\n", warriors.size(),
                static_cast<long long>(p.rounds), static_cast<long long>(p.cycles), repeat);
    std::printf("%-28s %12s %10s %10s %9s\n", "untraced, 1 thread, CPU", "instructions", "sim M/s", "plain M/s",
                "ratio");

    // The reference tournaments are played outside the timing; they supply the instruction counts
    // and the results to check against.
    p.fixed_position = true;
    p.position = 4000;
    tournament_result fixed = tournament(warriors, p, 1, false, nullptr);
    compare_with_plain(warriors, p, fixed, "fixed position 4000", repeat);
    // Everything measured from here on uses random positions, so the later figures describe the
    // same battles as the tournament below.
    p.fixed_position = false;
    tournament_result random = tournament(warriors, p, 1, false, nullptr);
    compare_with_plain(warriors, p, random, "random positions", repeat);

    traced_totals totals;
    std::vector<double> cpu = median_times(repeat, cpu_now,
                                           {
                                               [&] { tournament(warriors, p, 1, false, nullptr); },
                                               [&] {
                                                   // Cleared in each repeat, so that totals ends up
                                                   // with the bytes of one tournament and not of all
                                                   // repeats. The compression line near the end depends
                                                   // on this.
                                                   totals = {};
                                                   tournament(warriors, p, 1, true, &totals);
                                               },
                                           });
    std::printf("\nrandom positions, 1 thread: traced / untraced CPU time %.3f s / %.3f s = %.2fx\n", cpu[1], cpu[0],
                cpu[1] / cpu[0]);
    // Profiled play beside untraced play and the plain interpreter, interleaved.
    std::vector<double> profiled =
        median_times(repeat, cpu_now,
                     {
                         [&] { tournament(warriors, p, 1, false, nullptr); },
                         [&] { tournament(warriors, p, 1, false, nullptr, true); },
                         [&] {
                             // Same numbering as in compare_with_plain, but the results are
                             // dropped: the battles were checked there, and only the time is
                             // wanted.
                             std::uint64_t index = 0;
                             for (std::uint32_t i = 0; i < warriors.size(); ++i) {
                                 for (std::uint32_t j = i + 1; j < warriors.size(); ++j) {
                                     bench::plain_pairing(p, warriors[i], warriors[j], index++);
                                 }
                             }
                         },
                     });
    // The untraced time is measured again in this group, so both ratios rest on runs interleaved
    // with each other.
    std::printf(
        "random positions, 1 thread: profiled / untraced CPU time %.3f s / %.3f s = %.3fx "
        "(plain interpreter %.3f s = %.2fx)\n",
        profiled[1], profiled[0], profiled[1] / profiled[0], profiled[2], profiled[2] / profiled[0]);
    // trace-battle --out both traces and profiles.
    std::vector<double> traced_profiled = median_times(repeat, cpu_now,
                                                       {
                                                           [&] { tournament(warriors, p, 1, true, nullptr); },
                                                           [&] { tournament(warriors, p, 1, true, nullptr, true); },
                                                       });
    std::printf("random positions, 1 thread: traced and profiled / traced CPU time %.3f s / %.3f s = %.3fx\n",
                traced_profiled[1], traced_profiled[0], traced_profiled[1] / traced_profiled[0]);
    // The pairs are untraced with 1 and 2 threads, then traced with 1 and 2. Each factor printed
    // is one thread's time over two threads' time, so 2.00x is perfect scaling.
    std::vector<double> wall = median_times(repeat, wall_now,
                                            {
                                                [&] { tournament(warriors, p, 1, false, nullptr); },
                                                [&] { tournament(warriors, p, 2, false, nullptr); },
                                                [&] { tournament(warriors, p, 1, true, nullptr); },
                                                [&] { tournament(warriors, p, 2, true, nullptr); },
                                            });
    std::printf("wall clock, 1 -> 2 threads: untraced %.3f s -> %.3f s (%.2fx), traced %.3f s -> %.3f s (%.2fx)\n",
                wall[0], wall[1], wall[0] / wall[1], wall[2], wall[3], wall[2] / wall[3]);
    // Sets the instructions of one untraced tournament against the encoded bytes of one traced
    // tournament of the same battles. For example, 10,000,000 codes in 400,000 bytes print as 25.0
    // : 1.
    std::printf("\ntrace records: %llu codes in %llu encoded bytes, compression %.1f : 1\n",
                static_cast<unsigned long long>(random.executed), static_cast<unsigned long long>(totals.bytes),
                static_cast<double>(random.executed) / static_cast<double>(totals.bytes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB. It is the peak of the whole
    // process, over all the measurements above.
    std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
