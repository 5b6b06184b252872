// The walk shared by the floor programs: trace framing, inflate every block, count every byte.
#include "bench/floor_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/byte_histogram.h"
#include "blockstream/block_format.h"
#include "tracefile/trace_format.h"

namespace redtrace::bench {

namespace {

// Reads trace files through a refillable buffer, inflates their blocks with the library it is
// handed and reduces the bytes to a count, a histogram hash and a sum. floor_main parses the
// arguments and starts threads running walk_files; these draw file indexes from one atomic counter
// and pass each path to walk_file, which pulls its bytes through fill. Each thread adds to its own
// walk_totals, merged only after the join, so counting takes no lock. A failure sets a shared flag
// that stops further files and suppresses the result line.
constexpr std::size_t READ_BUFFER_SIZE = 1 << 20;  // bytes fetched per read(); far above one block
constexpr unsigned MAX_THREADS = 64;

// Plain read() into one large buffer; `begin .. end` is what has been read but not consumed.
struct file_input {
    int fd;
    std::unique_ptr<unsigned char[]> data;
    std::size_t begin;
    std::size_t end;
};

// Makes `count` (at most READ_BUFFER_SIZE) unconsumed bytes contiguous at data + begin.
// Returns how many are available: fewer than `count` only at the end of the file; -1 on a read error.
std::ptrdiff_t fill(file_input& input, std::size_t count)
{
    if (input.end - input.begin >= count) {
        return static_cast<std::ptrdiff_t>(count);
    }
    // The unread tail moves to the front to free the rest of the buffer. Addresses taken before
    // the call are then stale, so callers compute them again from begin. With begin at 1048570 and
    // end at 1048576, a request for 8 bytes moves 6 down and reads at least 2 more.
    std::memmove(input.data.get(), input.data.get() + input.begin, input.end - input.begin);
    input.end -= input.begin;
    input.begin = 0;
    while (input.end < count) {
        // Asks for all the free space, not just the missing bytes, so that most later calls return
        // early without a system call. A short read simply goes round the loop again.
        ssize_t got = read(input.fd, input.data.get() + input.end, READ_BUFFER_SIZE - input.end);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        input.end += static_cast<std::size_t>(got);
    }
    // begin is 0 by now, so end alone is the number of available bytes.
    return static_cast<std::ptrdiff_t>(input.end < count ? input.end : count);
}

// What one thread gathers; merged in a fixed order, so the result does not depend on timing.
struct walk_totals {
    histogram_lanes counts;
    std::uint64_t bytes;
};

// Walks one trace file into `totals`. Returns null on success, else what was wrong.
const char* walk_file(const char* path, file_input& input, const floor_inflater& inflater, void* state,
                      unsigned char* out, walk_totals& totals)
{
    input.fd = open(path, O_RDONLY);
    if (input.fd < 0) {
        return "cannot open";
    }
    // The buffer is reused from file to file, and a clean end can leave up to 3 stray bytes of the
    // previous one in it.
    input.begin = 0;
    input.end = 0;
    const char* problem = nullptr;

    // warrior_index
    if (fill(input, TRACE_FIELD_SIZE) != static_cast<std::ptrdiff_t>(TRACE_FIELD_SIZE)) {
        problem = "no warrior_index";
    }
    input.begin += TRACE_FIELD_SIZE;
    while (problem == nullptr) {
        // peer_index and record_length; fewer than 4 bytes left is a clean end
        std::ptrdiff_t available = fill(input, 2 * TRACE_FIELD_SIZE);
        if (available < 0) {
            problem = "read error";
            break;
        }
        if (available < static_cast<std::ptrdiff_t>(TRACE_FIELD_SIZE)) {
            break;
        }
        if (available < static_cast<std::ptrdiff_t>(2 * TRACE_FIELD_SIZE)) {
            problem = "no record_length";
            break;
        }
        // peer_index is stepped over without being read; only the second field matters to the
        // walk.
        std::uint32_t length = load_u32_le(input.data.get() + input.begin + TRACE_FIELD_SIZE);
        input.begin += 2 * TRACE_FIELD_SIZE;
        if (length > MAX_RECORD_LENGTH) {
            problem = "record_length above 80000";
            break;
        }
        std::uint64_t gathered = 0;
        do {
            // compressed length L; no whole field is the end of the stream
            if (fill(input, BLOCK_LENGTH_FIELD_SIZE) != static_cast<std::ptrdiff_t>(BLOCK_LENGTH_FIELD_SIZE)) {
                // A read error also ends up here. With a nonzero length, gathered is still short
                // of it, so the check after the loop reports the file.
                break;
            }
            std::uint64_t compressed = load_u64_le(input.data.get() + input.begin);
            // Tested before the addition and the next fill, so block_size cannot wrap and stays
            // within what the buffer can hold.
            if (compressed > BLOCK_COMPRESSED_MAX) {
                problem = "block length above 13213";
                break;
            }
            std::size_t block_size = BLOCK_LENGTH_FIELD_SIZE + compressed;
            if (fill(input, block_size) != static_cast<std::ptrdiff_t>(block_size)) {
                problem = "truncated block";
                break;
            }
            std::size_t produced = 0;
            // The address is computed after fill, which may have moved the block. The output limit
            // makes a block that inflates to more than BLOCK_COMPRESSED_MAX bytes fail as corrupt.
            if (!inflater.inflate(state, input.data.get() + input.begin + BLOCK_LENGTH_FIELD_SIZE, compressed, out,
                                  BLOCK_COMPRESSED_MAX, &produced)) {
                problem = "corrupt block";
                break;
            }
            input.begin += block_size;
            count_bytes_lanes(totals.counts, std::span<const unsigned char>(out, produced));
            gathered += produced;
        } while (gathered < length);
        // Blocks must end exactly where the record does. For a length of 20000, blocks of 13000
        // and 7000 bytes pass, while 13000 and 8000 leave the loop with 21000 and are reported.
        if (problem == nullptr && gathered != length) {
            problem = "blocks do not hold record_length bytes";
        }
        totals.bytes += gathered;
    }
    close(input.fd);
    return problem;
}

// Shared by all threads of a run. The paths and the inflater are set before the first thread
// starts and only read afterwards; the two atomics do the coordination, and report_lock serialises
// the messages about bad files.
struct walk_job {
    std::vector<const char*> paths;
    const floor_inflater* inflater;
    std::atomic<std::size_t> next_file;
    std::atomic<bool> failed;
    std::mutex report_lock;
};

// Body of one thread. The input buffer, output block and inflater state are private to it and
// reused for each file it takes.
void walk_files(walk_job& job, walk_totals& totals)
{
    file_input input{-1, std::make_unique<unsigned char[]>(READ_BUFFER_SIZE), 0, 0};
    auto out = std::make_unique<unsigned char[]>(BLOCK_COMPRESSED_MAX);
    void* state = job.inflater->open();
    if (state == nullptr) {
        std::fprintf(stderr, "%s: cannot set up the inflater\n", job.inflater->program);
        job.failed = true;
        return;
    }
    // The flag is looked at only between files, so after a failure the other threads still finish
    // the file they are on.
    while (!job.failed) {
        // The increment is atomic, so no two threads get the same file; an index past the end
        // means that none are left.
        std::size_t index = job.next_file++;
        if (index >= job.paths.size()) {
            break;
        }
        const char* path = job.paths[index];
        if (const char* problem = walk_file(path, input, *job.inflater, state, out.get(), totals)) {
            std::lock_guard<std::mutex> hold(job.report_lock);
            std::fprintf(stderr, "%s: %s: %s\n", job.inflater->program, path, problem);
            job.failed = true;
        }
    }
    job.inflater->close(state);
}

void usage(std::FILE* out, const char* program)
{
    std::fprintf(out, "usage: %s [--threads N] TRACE_FILE ...\n", program);
}

}  // namespace

int floor_main(int argc, char** argv, const floor_inflater& inflater)
{
    walk_job job;
    // Only the address is kept, so the inflater must outlive the call. A temporary in the caller's
    // argument list does, since it lasts until the full expression ends.
    job.inflater = &inflater;
    job.next_file = 0;
    job.failed = false;
    unsigned threads = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            usage(stdout, inflater.program);
            return 0;
        }
        if (arg == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            unsigned long value = std::strtoul(argv[++i], &end, 10);
            // An empty value parses as 0 and a negative one wraps to a huge number, so the range
            // test turns both away.
            if (*end != '\0' || value == 0 || value > MAX_THREADS) {
                usage(stderr, inflater.program);
                return 2;
            }
            threads = static_cast<unsigned>(value);
        } else if (arg.starts_with("--")) {
            usage(stderr, inflater.program);
            return 2;
        } else {
            job.paths.push_back(argv[i]);
        }
    }

    std::vector<std::unique_ptr<walk_totals>> totals;
    for (unsigned t = 0; t < threads; ++t) {
        // make_unique value-initialises, so the counters start at zero.
        totals.push_back(std::make_unique<walk_totals>());
    }
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        workers.emplace_back(walk_files, std::ref(job), std::ref(*totals[t]));
    }
    // The calling thread does a share of the work itself: with --threads 4, three threads are
    // started.
    walk_files(job, *totals[0]);
    for (std::thread& worker : workers) {
        worker.join();
    }
    if (job.failed) {
        return 1;
    }

    byte_histogram counts{};
    std::uint64_t bytes = 0;
    for (const auto& part : totals) {
        merge_lanes(counts, part->counts);
        bytes += part->bytes;
    }
    std::uint32_t codesum = 0;
    for (std::size_t value = 0; value < counts.size(); ++value) {
        // Cutting each product to 32 bits leaves the sum modulo 2^32 unchanged. Two bytes of 200
        // and one of 3 add 400 and 3, giving 403.
        codesum += static_cast<std::uint32_t>(counts[value] * value);
    }
    std::printf("files %zu bytes %llu histogram %016llx codesum %u\n", job.paths.size(),
                static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(histogram_hash(counts)),
                codesum);
    // Output is buffered, so a failed write may show only at the flush; it then turns into exit
    // status 1.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace redtrace::bench
