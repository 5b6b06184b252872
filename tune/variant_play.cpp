// Variants assembled in order, then played on worker threads against the opponents.
#include "tune/variant_play.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "assembler/assemble.h"
#include "battle/battle_warrior.h"
#include "battle/pairing.h"

namespace redtrace {

// Three points a win and one a tie, per 100 rounds, so it runs from 0 to 300: 50 wins, 30 losses
// and 20 ties score 170.
double variant_score(const variant_result& r)
{
    const std::uint64_t rounds = r.wins + r.losses + r.ties;
    if (!r.assembled || rounds == 0) {
        return 0.0;
    }
    return static_cast<double>(3 * r.wins + r.ties) * 100.0 / static_cast<double>(rounds);
}

// Treats each round as a sample worth 300, 100 or 0, whose squares are the 90000 and 10000 below.
// One win and one loss give mean 150, variance 45000 and an error of 150. Fewer than two rounds
// give 0, as the variance divides by n - 1.
double variant_standard_error(const variant_result& r)
{
    const std::uint64_t rounds = r.wins + r.losses + r.ties;
    if (!r.assembled || rounds < 2) {
        return 0.0;
    }
    const double n = static_cast<double>(rounds);
    const double mean = variant_score(r);
    const double squares = 90000.0 * static_cast<double>(r.wins) + 10000.0 * static_cast<double>(r.ties);
    // Rounding can take the difference slightly below zero when all rounds ended alike, and sqrt
    // would then give NaN.
    const double variance = std::max(0.0, (squares - n * mean * mean) / (n - 1));
    return std::sqrt(variance / n);
}

// `rounds` is the number played against this one opponent, not the variant's total.
double opponent_score(const variant_result& r, std::size_t opponent, std::int64_t rounds)
{
    if (!r.assembled || opponent >= r.opponent_points.size() || rounds <= 0) {
        return 0.0;
    }
    return static_cast<double>(r.opponent_points[opponent]) * 100.0 / static_cast<double>(rounds);
}

status assemble_variant(const tune_setup& setup, const variant_values& values, redcode_warrior& out)
{
    std::vector<constant_definition> definitions;
    for (std::size_t k = 0; k < setup.constants.size() && k < values.size(); ++k) {
        definitions.push_back({setup.constants[k].name, values[k]});
    }
    // A copy, so that the source is assembled for two warriors, as in each pairing, while `setup`
    // stays unchanged for the other variants.
    redcode_parameters source_parameters = setup.parameters;
    source_parameters.warriors = 2;
    assembly_result result = assemble_source(setup.source, setup.file_name, source_parameters, definitions);
    if (!result.ok()) {
        return assembly_status(result);
    }
    // `out` is filled before the battle check, so it may hold a warrior that the returned status
    // rejects.
    out = std::move(result.warrior);
    status checked = check_battle_warrior(out, setup.parameters.core_size, setup.parameters.max_length);
    if (!checked.ok()) {
        checked.message = setup.file_name + ": " + checked.message;
    }
    return checked;
}

namespace {

// Adds to the wins, losses and ties already in `r`, so these must start at zero. The last numbers
// given to run_pairing depend only on the opponent's position, so each variant meets opponent k
// with the same ones.
void play_one(pairing_workspace& ws, const tune_setup& setup, const redcode_warrior& warrior, variant_result& r)
{
    r.opponent_points.assign(setup.opponents.size(), 0);
    for (std::size_t k = 0; k < setup.opponents.size(); ++k) {
        const pairing_result played = run_pairing(ws, setup.parameters, warrior, 0, setup.opponents[k],
                                                  static_cast<std::uint32_t>(k + 1), k, nullptr);
        r.wins += played.wins_a;
        r.losses += played.wins_b;
        r.ties += played.ties;
        r.opponent_points[k] = 3 * played.wins_a + played.ties;
    }
}

}  // namespace

// Assembles all variants on the calling thread, then plays those that assembled on the pool.
// Results keep the order of `variants`, whatever order they finish in.
std::vector<variant_result> play_variants(const tune_setup& setup, std::span<const variant_values> variants,
                                          unsigned threads, variants_done done, void* context)
{
    // Has its final size before any thread starts: each worker writes its own element without the
    // lock, so the vector must not be resized.
    std::vector<variant_result> results(variants.size());
    if (variants.empty()) {
        return results;
    }
    std::vector<redcode_warrior> warriors(variants.size());
    std::vector<std::size_t> playable;
    for (std::size_t k = 0; k < variants.size(); ++k) {
        results[k].values = variants[k];
        status st = assemble_variant(setup, variants[k], warriors[k]);
        results[k].assembled = st.ok();
        if (st.ok()) {
            playable.push_back(k);
        } else {
            results[k].message = st.message;
        }
    }
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::size_t> finished_order;  // under `lock`
    // Variants that did not assemble count as finished from the start. Without them `told` could
    // not reach variants.size() and the loop below would wait forever.
    for (std::size_t k = 0; k < variants.size(); ++k) {
        if (!results[k].assembled) {
            finished_order.push_back(k);
        }
    }
    auto work = [&] {
        pairing_workspace ws;
        // The atomic increment hands each playable variant to exactly one worker.
        for (std::size_t i = next++; i < playable.size(); i = next++) {
            play_one(ws, setup, warriors[playable[i]], results[playable[i]]);
            {
                // The index is published under the lock only after its result is complete, so
                // whoever reads it there sees the finished result.
                std::lock_guard<std::mutex> held(lock);
                finished_order.push_back(playable[i]);
            }
            changed.notify_one();
        }
    };
    // At least 1 and no more than there are variants to play: 8 threads for 3 variants start 3.
    // With nothing playable the loop below starts none.
    const unsigned workers = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(playable.size())));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < workers && !playable.empty(); ++t) {
        pool.emplace_back(work);
    }
    if (done != nullptr) {
        std::unique_lock<std::mutex> held(lock);
        std::size_t told = 0;
        std::vector<std::size_t> newly;
        while (true) {
            // Compares counts rather than relying on the signal, so variants finished while `done`
            // was running are picked up without another notify.
            changed.wait(held, [&] { return finished_order.size() != told; });
            newly.assign(finished_order.begin() + static_cast<std::ptrdiff_t>(told), finished_order.end());
            told = finished_order.size();
            // Released during the callback so that workers can go on recording. They may still be
            // writing other elements of `results`, so `done` may read only those already reported
            // to it.
            held.unlock();
            done(context, told, newly, results);
            held.lock();
            if (told == variants.size()) {
                break;
            }
        }
    }
    // The workers use this function's locals by reference, so all must end before it returns.
    // Without a callback this is the only wait for the results.
    for (std::thread& t : pool) {
        t.join();
    }
    return results;
}

}  // namespace redtrace
