// Pairings run on worker threads; the caller's thread hands them on in play order.
#include "battle/tournament.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "battle/pairing.h"
#include "tracefile/trace_writer.h"

namespace redtrace {

// Numbers the pairings of a tournament and plays them, either all against all or the first
// warriors, the challengers, against the rest. run_tournament lists the pairings of its shard, and
// workers draw indices into that list from an atomic counter. Each worker plays a pairing with its
// own workspace and stores the outcome in the slot of that index under the mutex. The calling
// thread takes the slots in index order, so totals and callbacks do not depend on which worker
// finishes first. The first failure met in that order ends the run.
std::uint64_t pairing_count(std::uint64_t warriors, std::uint64_t challengers)
{
    if (challengers != 0) {
        // Each challenger meets each non-challenger once: 10 warriors with 3 challengers give 3 *
        // 7 = 21. The test also keeps the unsigned subtraction from wrapping.
        return challengers >= warriors ? 0 : challengers * (warriors - challengers);
    }
    return warriors < 2 ? 0 : warriors * (warriors - 1) / 2;
}

bool warriors_meet(std::uint64_t challengers, std::uint32_t x, std::uint32_t y)
{
    if (x == y) {
        return false;
    }
    // With challengers, exactly one of the two must be one: of 3 challengers, 1 meets 7, but 1
    // does not meet 2, nor 7 meet 8.
    return challengers == 0 || ((x < challengers) != (y < challengers));
}

// Gives the position of a pairing in the list tournament_pairings builds, so the two must change
// together. The order of x and y does not matter, but the warriors must meet: equal indices would
// wrap the last term. Among 5 warriors, 1 and 3 get 5 - 1 + 1 = 5, after the four pairings of
// warrior 0 and the pairing of 1 and 2.
std::uint64_t pairing_number(std::uint64_t warriors, std::uint64_t challengers, std::uint32_t x, std::uint32_t y)
{
    const std::uint64_t a = std::min(x, y);
    const std::uint64_t b = std::max(x, y);
    if (challengers != 0) {
        // One row per challenger: with 10 warriors and 3 challengers, 1 and 5 get 1 * 7 + 2 = 9.
        return a * (warriors - challengers) + (b - challengers);
    }
    // Rows 0 .. a - 1 hold (n - 1) + (n - 2) + ... + (n - a) pairings.
    return a * warriors - a * (a + 1) / 2 + (b - a - 1);
}

std::uint64_t shard_pairing_count(std::uint64_t pairings, std::uint64_t shard_index, std::uint64_t shard_count)
{
    if (shard_count == 0 || shard_index >= shard_count || shard_index >= pairings) {
        return 0;
    }
    // Counts shard_index, shard_index + shard_count and so on below pairings. Of 10 pairings in 3
    // shards, shard 0 has 9 / 3 + 1 = 4 (0, 3, 6, 9) and shard 2 has 7 / 3 + 1 = 3. The checks
    // above keep the subtraction from wrapping.
    return (pairings - shard_index - 1) / shard_count + 1;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> tournament_pairings(std::uint32_t warriors,
                                                                         std::uint32_t challengers)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    if (challengers != 0) {
        for (std::uint32_t i = 0; i < challengers && i < warriors; ++i) {
            for (std::uint32_t j = challengers; j < warriors; ++j) {
                pairs.emplace_back(i, j);
            }
        }
    } else {
        for (std::uint32_t i = 0; i < warriors; ++i) {
            for (std::uint32_t j = i + 1; j < warriors; ++j) {
                pairs.emplace_back(i, j);
            }
        }
    }
    return pairs;
}

namespace {

// What a worker leaves for the calling thread. Index 0 of the arrays belongs to the pairing's
// first warrior, index 1 to its second.
struct pairing_slot {
    bool done = false;
    pairing_result result;
    std::vector<unsigned char> records[2];
    std::vector<round_record> rounds;
    warrior_profile profiles[2];
    status failure;
};

// Shared by the calling thread and the workers. The inputs and the pairing lists are filled before
// the first thread starts and only read afterwards, so they need no lock; the mutex guards the
// contents of slots. One index means the same pairing in pairs, numbers and slots.
struct shared_state {
    std::span<const redcode_warrior> warriors;
    const battle_parameters* parameters = nullptr;
    bool traced = false;
    bool round_records = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // the pairings played, in play order
    std::vector<std::uint64_t> numbers;                          // their numbers in the whole run
    bool profile = false;
    std::vector<pairing_slot> slots;
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> rounds_done{0};
    std::mutex mutex;
    std::condition_variable finished;
};

// Plays into locals and takes the lock only to move them into the slot, so workers do not hold
// each other up while playing.
void play_pairing(shared_state& s, pairing_workspace& ws, std::uint64_t index)
{
    const std::uint32_t i = s.pairs[index].first;
    const std::uint32_t j = s.pairs[index].second;
    std::vector<unsigned char> records[2];
    std::vector<round_record> rounds;
    warrior_profile profiles[2];
    status failure;
    round_observer observer = [&](std::uint32_t, const round_outcome&, std::span<const std::uint8_t> codes_a,
                                  std::span<const std::uint8_t> codes_b) {
        s.rounds_done.fetch_add(1, std::memory_order_relaxed);
        // After a failed encoding the remaining rounds are still played and counted, but nothing
        // more is encoded and the first failure is kept.
        if (!s.traced || !failure.ok()) {
            return;
        }
        // Each warrior's codes are encoded with the index of its opponent.
        failure = trace_encode_record(j, codes_a, records[0]);
        if (failure.ok()) {
            failure = trace_encode_record(i, codes_b, records[1]);
        }
    };
    // Untraced rounds skip the observer's code buffers; the round count then comes at the end.
    pairing_result result = run_pairing(ws, *s.parameters, s.warriors[i], i, s.warriors[j], j, s.numbers[index],
                                        s.traced ? &observer : nullptr, s.round_records ? &rounds : nullptr,
                                        s.profile ? profiles : nullptr);
    if (!s.traced) {
        s.rounds_done.fetch_add(static_cast<std::uint64_t>(s.parameters->rounds), std::memory_order_relaxed);
    }
    std::lock_guard lock(s.mutex);
    pairing_slot& slot = s.slots[index];
    slot.result = result;
    slot.records[0] = std::move(records[0]);
    slot.records[1] = std::move(records[1]);
    slot.rounds = std::move(rounds);
    slot.profiles[0] = std::move(profiles[0]);
    slot.profiles[1] = std::move(profiles[1]);
    slot.failure = std::move(failure);
    // Set under the same lock as the other fields, so a thread that sees done under the mutex also
    // sees the complete result.
    slot.done = true;
    s.finished.notify_all();
}

void worker(shared_state& s)
{
    pairing_workspace ws;
    for (;;) {
        // Looked at only between pairings: a pairing already begun is played to its end.
        if (s.stop.load(std::memory_order_relaxed)) {
            return;
        }
        // Hands each index to one worker, in rising order. The counter runs past the end, once for
        // each worker that finds nothing left.
        std::uint64_t index = s.next.fetch_add(1);
        if (index >= s.pairs.size()) {
            return;
        }
        play_pairing(s, ws, index);
    }
}

status check_inputs(std::span<const redcode_warrior> warriors, const battle_parameters& p, bool traced,
                    std::uint32_t challengers)
{
    if (warriors.size() < 2) {
        return status_error(error_code::too_few_warriors, "a tournament needs at least two warriors");
    }
    if (challengers >= warriors.size()) {
        return status_error(error_code::too_few_warriors, "a benchmark needs at least one opponent");
    }
    // The parameters are checked before the warriors, whose checks rely on core_size and
    // max_length.
    status st = check_battle_parameters(p, traced);
    if (!st.ok()) {
        return st;
    }
    for (std::size_t k = 0; k < warriors.size(); ++k) {
        st = check_battle_warrior(warriors[k], p.core_size, p.max_length);
        if (!st.ok()) {
            return status_error(st.code, "warrior " + std::to_string(k) + ": " + st.message);
        }
    }
    return status_ok();
}

}  // namespace

// Callbacks run on the calling thread. When the inputs are refused, out is left untouched; after a
// later failure it holds the pairings added up to that point.
status run_tournament(std::span<const redcode_warrior> warriors, const battle_parameters& p,
                      const tournament_options& options, const pairing_sink& on_pairing,
                      const progress_sink& on_progress, tournament_result& out)
{
    status st = check_inputs(warriors, p, options.traced, options.challengers);
    if (!st.ok()) {
        return st;
    }
    if (options.shard.count == 0 || options.shard.index >= options.shard.count) {
        return status_error(error_code::bad_parameters, "shard " + std::to_string(options.shard.index) + "/" +
                                                            std::to_string(options.shard.count) +
                                                            ": the index must be below the count");
    }
    shared_state s;
    s.warriors = warriors;
    s.parameters = &p;
    s.traced = options.traced;
    s.round_records = options.round_records;
    s.profile = options.profile;
    const auto n = static_cast<std::uint32_t>(warriors.size());
    std::uint64_t number = 0;
    for (const auto& pair : tournament_pairings(n, options.challengers)) {
        if (pairing_in_shard(number, options.shard)) {
            s.pairs.push_back(pair);
            s.numbers.push_back(number);
        }
        // Counts the pairings of other shards too, so a pairing keeps its number however the run
        // is split.
        ++number;
    }
    // Sized before any worker starts, because workers index the vector while others use it.
    s.slots.resize(s.pairs.size());

    // No more threads than pairings, and at least one: 8 threads for 3 pairings become 3. The
    // inner max keeps the upper bound at 1 for an empty shard, as clamp needs bounds in order.
    const unsigned thread_count =
        static_cast<unsigned>(std::clamp<std::size_t>(options.threads, 1, std::max<std::size_t>(s.pairs.size(), 1)));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < thread_count; ++t) {
        try {
            threads.emplace_back(worker, std::ref(s));
        } catch (const std::system_error& e) {
            // Returning is possible only while no thread runs: a started one refers to s and has
            // to be joined first.
            if (threads.empty()) {
                return status_error(error_code::thread_start, std::string("cannot start a thread: ") + e.what());
            }
            break;  // fewer workers: the same results, later
        }
    }

    out = tournament_result{};
    out.totals.resize(warriors.size());
    if (options.profile) {
        out.profiles.resize(warriors.size());
        for (std::size_t k = 0; k < warriors.size(); ++k) {
            out.profiles[k].own.assign(warriors[k].code.size(), 0);
        }
    }
    status failure;
    for (std::uint64_t index = 0; index < s.pairs.size() && failure.ok(); ++index) {
        pairing_slot taken;
        {
            std::unique_lock lock(s.mutex);
            while (!s.slots[index].done) {
                // Any finished pairing wakes this wait, so the loop checks its own slot again. The
                // timeout gives on_progress a turn while a long pairing is played.
                if (s.finished.wait_for(lock, std::chrono::milliseconds(200)) == std::cv_status::timeout &&
                    on_progress) {
                    // Released during the callback so that workers can store results meanwhile;
                    // index is the number of pairings already handed on.
                    lock.unlock();
                    on_progress(index, s.rounds_done.load(std::memory_order_relaxed));
                    lock.lock();
                }
            }
            taken = std::move(s.slots[index]);
            s.slots[index] = pairing_slot{};
        }
        // A pairing that failed is neither added to the totals nor passed to on_pairing.
        if (!taken.failure.ok()) {
            failure = std::move(taken.failure);
            break;
        }
        const pairing_result& r = taken.result;
        out.pairings.push_back(r);
        out.executed += r.executed;
        add_pairing_totals(out.totals[r.a], out.totals[r.b], r.wins_a, r.wins_b, r.ties);
        if (options.profile) {
            add_profile(out.profiles[r.a], taken.profiles[0]);
            add_profile(out.profiles[r.b], taken.profiles[1]);
        }
        if (on_pairing) {
            failure = on_pairing(r, taken.records[0], taken.records[1], taken.rounds);
        }
    }
    // After a failure this keeps workers from drawing further pairings. The joins must come before
    // s goes out of scope.
    s.stop.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
    // Reported after the joins, when rounds_done is final.
    if (on_progress && failure.ok()) {
        on_progress(s.pairs.size(), s.rounds_done.load());
    }
    return failure;
}

}  // namespace redtrace
