// The trace-report command: every trace file of a run, on all cores, then the page.
#include "report/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "common/output.h"
#include "report/html_report.h"
#include "report/tallies.h"
#include "report/trace_scan.h"

namespace redtrace {

namespace {

constexpr const char* PROGRAM_NAME = "trace-report";
constexpr unsigned MAX_THREADS = 16;

bool failed(const scan_outcome& outcome)
{
    return outcome.status != TRACE_OK || outcome.block_code != nullptr;
}

// Regular files are read on the threads, the largest first so that the threads finish together.
// Whatever the order, the outcome is the one of reading the files in argument order: outcomes
// are kept per file and the first failure in argument order is reported. A file that fails
// lowers first_failure, and no file after it is started from then on; every file before it is
// read. Anything but a regular file (a FIFO, a device, a directory) is read later by the calling
// thread, in its turn, once every earlier file is known to be good, so it is never touched when
// an earlier file fails.
struct run_state {
    std::span<const char* const> paths;
    std::vector<scan_outcome> outcomes;
    std::vector<unsigned char> deferred;
    std::vector<std::uint32_t> order;  // the regular files, largest first
    std::atomic<std::size_t> next{0};  // into order
    std::atomic<std::size_t> first_failure;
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
    auto n = static_cast<std::uint32_t>(state.paths.size());
    for (;;) {
        std::size_t next = state.next.fetch_add(1);
        if (next >= state.order.size()) {
            return;
        }
        std::size_t i = state.order[next];
        if (i > state.first_failure.load()) {
            continue;
        }
        state.outcomes[i] = scan_trace_file(context, state.paths[i], n);
        if (failed(state.outcomes[i])) {
            std::size_t current = state.first_failure.load();
            while (i < current && !state.first_failure.compare_exchange_weak(current, i)) {
            }
        }
    }
}

// Reads every file into the tallies. Returns false after printing the first failure.
bool analyze_all(std::span<const char* const> paths)
{
    run_state state;
    state.paths = paths;
    state.outcomes.assign(paths.size(), scan_outcome{TRACE_OK, 0, 0, nullptr, 0});
    state.deferred.assign(paths.size(), 0);
    state.first_failure = paths.size();
    plan_files(state);

    std::size_t thread_count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_THREADS);
    thread_count = std::min(thread_count, std::max<std::size_t>(state.order.size(), 1));
    std::vector<std::unique_ptr<scan_context>> contexts;
    for (std::size_t t = 0; t < thread_count; ++t) {
        contexts.push_back(std::make_unique<scan_context>());
        scan_context_init(*contexts.back());
    }
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < thread_count; ++t) {
        threads.emplace_back(scan_files, std::ref(state), std::ref(*contexts[t]));
    }
    scan_files(state, *contexts[0]);
    for (std::thread& thread : threads) {
        thread.join();
    }

    auto n = static_cast<std::uint32_t>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (state.deferred[i]) {
            state.outcomes[i] = scan_trace_file(*contexts[0], paths[i], n);
        }
        if (failed(state.outcomes[i])) {
            print_scan_outcome(state.outcomes[i], paths[i]);
            return false;
        }
    }
    for (auto& context : contexts) {
        scan_context_merge(*context);
    }
    return true;
}

}  // namespace

int run_trace_report(int argc, char** argv)
{
    auto n = static_cast<std::uint32_t>(argc > 0 ? argc - 1 : 0);
    if (!init_tallies(n)) {
        std::fprintf(stderr, "%s: cannot allocate the pair matrix for %u warriors\n", PROGRAM_NAME, n);
        return 1;
    }
    std::span<const char* const> paths(argv + 1, n);
    if (!analyze_all(paths)) {
        std::fflush(stdout);
        return 1;
    }
    print_report(paths);
    return finish_standard_output(PROGRAM_NAME) ? 0 : 1;
}

}  // namespace redtrace
