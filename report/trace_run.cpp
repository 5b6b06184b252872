// The run over N trace files as a value: every file read on all cores, counters merged once.
#include "report/trace_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include "report/trace_scan.h"

namespace redtrace {

namespace {

constexpr unsigned MAX_THREADS = 16;

// Regular files are read on the threads, the largest first so that the threads finish together.
// Whatever the order, the outcome is the one of reading the files in argument order: outcomes
// are kept per file and the first failure in argument order is reported. A file that fails
// lowers first_failure, and no file after it is started from then on; every file before it is
// read. Anything but a regular file (a FIFO, a device, a directory) is read later by the calling
// thread, in its turn, once every earlier file is known to be good, so it is never touched when
// an earlier file fails.
struct run_state {
    std::span<const char* const> paths;
    std::uint32_t warrior_count = 0;
    pair_cell* const* rows = nullptr;
    std::vector<scan_outcome> outcomes;
    std::vector<unsigned char> deferred;
    std::vector<std::uint32_t> order;  // the regular files, largest first
    std::atomic<std::size_t> next{0};  // into order
    std::atomic<std::size_t> first_failure{0};
};

void plan_files(run_state& state)
{
    std::vector<std::uint64_t> sizes(state.paths.size(), 0);
    for (std::size_t i = 0; i < state.paths.size(); ++i) {
        struct stat status;
        // A path that cannot be examined is left to the open on a thread, which reports it.
        if (::stat(state.paths[i], &status) == 0) {
            if (!S_ISREG(status.st_mode)) {
                state.deferred[i] = 1;
                continue;
            }
            sizes[i] = static_cast<std::uint64_t>(status.st_size);
        }
        state.order.push_back(static_cast<std::uint32_t>(i));
    }
    std::stable_sort(state.order.begin(), state.order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return sizes[a] > sizes[b]; });
}

void scan_files(run_state& state, scan_context& context)
{
    for (;;) {
        std::size_t next = state.next.fetch_add(1);
        if (next >= state.order.size()) {
            return;
        }
        std::size_t i = state.order[next];
        if (i > state.first_failure.load()) {
            continue;
        }
        state.outcomes[i] = scan_trace_file(context, state.paths[i], state.warrior_count, state.rows);
        if (state.outcomes[i].error) {
            std::size_t current = state.first_failure.load();
            while (i < current && !state.first_failure.compare_exchange_weak(current, i)) {
            }
        }
    }
}

// Counters of the contexts into the run.
void merge_counts(trace_run& run, const scan_context& context)
{
    for (unsigned code = 0; code < EXEC_CODE_LIMIT; ++code) {
        run.histogram[code] += context.counts.histogram[code];
    }
    run.instruction_count += context.counts.instruction_count;
    run.checksum += context.counts.checksum;
    run.physical_bytes += context.physical_bytes;
    run.logical_bytes += context.logical_bytes;
}

}  // namespace

status run_trace_files(std::span<const char* const> paths, trace_run& run)
{
    run = trace_run{};
    std::size_t n = paths.size();
    if (n > std::numeric_limits<std::uint32_t>::max() ||
        (n > 0 && n > std::numeric_limits<std::size_t>::max() / sizeof(pair_cell) / n)) {
        return status_error(error_code::out_of_memory,
                            "cannot allocate the pair matrix for " + std::to_string(n) + " warriors");
    }
    run.warrior_count = static_cast<std::uint32_t>(n);
    std::vector<pair_cell*> rows;
    try {
        run.pair_matrix.assign(n * n, pair_cell{0, 0});
        rows.resize(n);
        run.files.assign(n, trace_file_summary{0, 0});
    } catch (const std::bad_alloc&) {
        run = trace_run{};
        return status_error(error_code::out_of_memory,
                            "cannot allocate the pair matrix for " + std::to_string(n) + " warriors");
    }
    for (std::size_t r = 0; r < n; ++r) {
        rows[r] = run.pair_matrix.data() + r * n;
    }

    run_state state;
    state.paths = paths;
    state.warrior_count = run.warrior_count;
    state.rows = rows.data();
    state.outcomes.assign(n, scan_outcome{});
    state.deferred.assign(n, 0);
    state.first_failure = n;
    plan_files(state);

    std::size_t thread_count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
    thread_count = std::min(thread_count, std::max<std::size_t>(state.order.size(), 1));
    std::vector<std::unique_ptr<scan_context>> contexts;
    for (std::size_t t = 0; t < thread_count; ++t) {
        contexts.push_back(std::make_unique<scan_context>());
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < thread_count; ++t) {
        threads.emplace_back(scan_files, std::ref(state), std::ref(*contexts[t]));
    }
    scan_files(state, *contexts[0]);
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (std::size_t i = 0; i < n; ++i) {
        if (state.deferred[i]) {
            state.outcomes[i] = scan_trace_file(*contexts[0], paths[i], run.warrior_count, state.rows);
        }
        const scan_outcome& outcome = state.outcomes[i];
        run.files[i] = trace_file_summary{outcome.warrior_index, outcome.instruction_count};
        if (outcome.error) {
            run.failure = trace_failure{i, *outcome.error};
            break;
        }
    }
    for (const auto& context : contexts) {
        merge_counts(run, *context);
    }
    return status_ok();
}

}  // namespace redtrace
