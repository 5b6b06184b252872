// make-corpus: writes the deterministic benchmark corpus of trace files, one per warrior.
//
// Usage: make-corpus [--logical-mb N] [--warriors N] [--less-compressible] [--solo] [--jobs N] DIR
//
// File i is DIR/warrior-i.trc with warrior_index i; its records are tagged with peers drawn
// from 0 .. warriors-1. --solo writes only warrior 0, with the same codes it has in the full
// corpus but every record tagged with peer 0, so that it is a valid run on its own.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/trace_pattern.h"
#include "blockstream/block_writer.h"
#include "blockstream/byte_totals.h"
#include "tracefile/trace_format.h"

namespace {

using namespace redtrace;
using namespace redtrace::bench;

// Generates trace files of synthetic codes and prints the logical size, physical size and ratio of
// each. main forks up to `jobs` workers; each handles every jobs-th file index, has write_trace
// produce the file, and sends its sizes as one fixed-size struct down a pipe shared by all
// workers. The parent reads until the last write end closes, stores the results by index and then
// collects the exit statuses. Seeds depend on the variant and file index but not on the worker, so
// the number of jobs does not change the contents.
constexpr std::uint64_t BYTES_PER_MB = 1000000;
constexpr std::uint32_t SHORT_RECORD_PER_MILLE = 120;  // rounds that end early
constexpr std::uint32_t LONG_RECORD_MIN = 70000;       // a round that runs to (nearly) the time limit
constexpr std::uint32_t SHORT_RECORD_MIN = 500;
constexpr std::size_t OUTPUT_BUFFER_SIZE = 1 << 20;
constexpr std::uint32_t PEER_SEED_SALT = 0x50454552;  // keeps the peers off the codes' stream

struct corpus_options {
    std::uint64_t logical_mb = 1500;
    std::uint32_t warriors = 8;
    bool less_compressible = false;
    bool solo = false;
    std::uint32_t jobs = 1;
    std::string directory;
};

// What one file took, passed from a worker process to the parent.
struct file_totals {
    // The struct crosses the pipe as raw bytes, which works because both ends are the same program
    // after a fork. It is far smaller than PIPE_BUF, so writes from several workers do not
    // interleave.
    std::uint32_t index;
    std::uint64_t logical;
    std::uint64_t physical;
};

void usage(std::FILE* out)
{
    std::fputs(
        "usage: make-corpus [--logical-mb N] [--warriors N] [--less-compressible] [--solo] [--jobs N] DIR\n"
        "  --logical-mb N        uncompressed size of the whole corpus in MB (10^6 bytes; default 1500)\n"
        "  --warriors N          number of trace files (default 8)\n"
        "  --less-compressible   longer, branchier loops and more noise (zlib ratio about 3-6x)\n"
        "  --solo                write warrior 0 only, every record tagged with peer 0\n"
        "  --jobs N              worker processes (default 1)\n",
        out);
}

// Accepts a whole decimal number from 1 to max and leaves `value` alone on failure. The minus sign
// needs its own test because strtoull negates modulo 2^64: "-18446744073709551615" would come out
// as 1.
bool parse_count(const char* text, std::uint64_t max, std::uint64_t& value)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed == 0 || parsed > max || text[0] == '-') {
        return false;
    }
    value = parsed;
    return true;
}

// Returns 0 when the options are good, 2 on a usage error, 1 after --help.
int parse_options(int argc, char** argv, corpus_options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::uint64_t value = 0;
        if (arg == "--help") {
            usage(stdout);
            return 1;
        }
        if (arg == "--less-compressible") {
            options.less_compressible = true;
        } else if (arg == "--solo") {
            options.solo = true;
        } else if ((arg == "--logical-mb" || arg == "--warriors" || arg == "--jobs") && i + 1 < argc) {
            // The limit of 1000000 keeps the casts to 32 bits below exact, and the corpus size at
            // no more than 10^12 bytes.
            if (!parse_count(argv[++i], 1000000, value)) {
                std::fprintf(stderr, "make-corpus: bad value for %s: %s\n", argv[i - 1], argv[i]);
                return 2;
            }
            if (arg == "--logical-mb") {
                options.logical_mb = value;
            } else if (arg == "--warriors") {
                options.warriors = static_cast<std::uint32_t>(value);
            } else {
                options.jobs = static_cast<std::uint32_t>(value);
            }
        } else if (!arg.starts_with("-") && options.directory.empty()) {
            options.directory = arg;
        } else {
            // Reached by an unknown option, by a value option standing last without its value, and
            // by a second directory.
            usage(stderr);
            return 2;
        }
    }
    if (options.directory.empty()) {
        usage(stderr);
        return 2;
    }
    return 0;
}

bool put_u32(std::FILE* file, std::uint32_t value)
{
    unsigned char field[TRACE_FIELD_SIZE];
    store_u32_le(field, value);
    return std::fwrite(field, sizeof field, 1, file) == 1;
}

std::string trace_path(const corpus_options& options, std::uint32_t index)
{
    return options.directory + "/warrior-" + std::to_string(index) + ".trc";
}

// Writes the trace file of warrior `index`, `logical` codes in all. Returns false after
// printing why when the file cannot be written; block failures end the process.
bool write_trace(const corpus_options& options, std::uint32_t index, std::uint64_t logical)
{
    std::string path = trace_path(options, index);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make-corpus: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<char> file_buffer(OUTPUT_BUFFER_SIZE);
    // Must come before the first write to the file. The vector has to stay alive until fclose,
    // which still flushes from it.
    std::setvbuf(file, file_buffer.data(), _IOFBF, file_buffer.size());

    auto writer = std::make_unique<block_writer>();
    writer->file = file;
    writer->fill = 0;
    std::uint32_t variant = options.less_compressible ? 1 : 0;
    pattern_state codes =
        pattern_start(pattern_seed(variant, index),
                      options.less_compressible ? less_compressible_shape(index) : default_shape(index));
    // Peers have a generator of their own because --solo skips these draws; taken from codes.rng,
    // they would give warrior 0 different codes in the two modes.
    pattern_rng peers{pattern_seed(variant, index) ^ PEER_SEED_SALT};
    std::vector<std::uint8_t> record(MAX_RECORD_LENGTH);

    bool ok = put_u32(file, index);
    std::uint64_t left = logical;
    while (ok && left > 0) {
        // Lengths and codes draw on the same generator, so the order of these calls is part of
        // what makes a corpus reproducible. A draw of 119 picks the short range and 120 the long
        // one, which makes about 12% of the records short.
        std::uint32_t length = rng_below(codes.rng, 1000) < SHORT_RECORD_PER_MILLE
                                   ? rng_between(codes.rng, SHORT_RECORD_MIN, LONG_RECORD_MIN)
                                   : rng_between(codes.rng, LONG_RECORD_MIN, MAX_RECORD_LENGTH);
        // The last record takes whatever is left, so that the file holds exactly `logical` codes;
        // it can be shorter than SHORT_RECORD_MIN.
        if (length > left) {
            length = static_cast<std::uint32_t>(left);
        }
        std::uint32_t peer = options.solo ? 0 : rng_below(peers, options.warriors);
        std::span<std::uint8_t> bytes(record.data(), length);
        pattern_fill(codes, bytes);
        // These fields go straight to the file, past the block writer. They land in the right
        // place only because the previous record's last block was flushed first.
        ok = put_u32(file, peer) && put_u32(file, length);
        for (std::uint8_t code : bytes) {
            block_put_byte(*writer, code);
        }
        // a block never spans two records
        block_flush(*writer);
        left -= length;
    }
    // fclose stands first so that the file is closed even after an earlier failure, and because it
    // reports errors from the final flush.
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "make-corpus: %s: write failed\n", path.c_str());
        return false;
    }
    return true;
}

// The last file takes the remainder of the division: 1 MB over 3 warriors gives 333333, 333333 and
// 333334. The share depends on `warriors` rather than on the files written, so --solo gives
// warrior 0 its usual size.
std::uint64_t share_of(const corpus_options& options, std::uint32_t index)
{
    std::uint64_t total = options.logical_mb * BYTES_PER_MB;
    std::uint64_t share = total / options.warriors;
    return index + 1 == options.warriors ? total - share * (options.warriors - 1) : share;
}

// Writes the files index = worker, worker + jobs, ... and sends their totals down `sink`.
bool run_worker(const corpus_options& options, std::uint32_t worker, std::uint32_t files, int sink)
{
    // With 8 files and 3 jobs, worker 1 writes files 1, 4 and 7.
    for (std::uint32_t index = worker; index < files; index += options.jobs) {
        // The byte counters run on for the life of the process, so a file's own sizes are the
        // differences across its write.
        std::uint64_t logical_before = get_logical_bytes();
        std::uint64_t physical_before = get_physical_bytes();
        if (!write_trace(options, index, share_of(options, index))) {
            return false;
        }
        file_totals totals{index, get_logical_bytes() - logical_before, get_physical_bytes() - physical_before};
        if (write(sink, &totals, sizeof totals) != static_cast<ssize_t>(sizeof totals)) {
            std::fprintf(stderr, "make-corpus: lost the totals of file %u\n", index);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    corpus_options options;
    if (int status = parse_options(argc, argv, options); status != 0) {
        return status == 1 ? 0 : 2;
    }
    std::error_code error;
    std::filesystem::create_directories(options.directory, error);
    if (error) {
        std::fprintf(stderr, "make-corpus: %s: %s\n", options.directory.c_str(), error.message().c_str());
        return 1;
    }
    std::uint32_t files = options.solo ? 1 : options.warriors;

    // The block writer keeps process-wide scratch, so parallel writers are separate processes.
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        std::perror("make-corpus: pipe");
        return 1;
    }
    // Leaves no pending output for the children to inherit a copy of.
    std::fflush(stdout);
    std::vector<pid_t> workers;
    for (std::uint32_t worker = 0; worker < options.jobs && worker < files; ++worker) {
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("make-corpus: fork");
            return 1;
        }
        if (pid == 0) {
            close(pipe_ends[0]);
            bool ok = run_worker(options, worker, files, pipe_ends[1]);
            // _Exit skips the exit handlers and stdio flushing, which belong to the parent;
            // write_trace has already closed the child's files.
            std::_Exit(ok ? 0 : 1);
        }
        workers.push_back(pid);
    }
    // While the parent held its own write end, the read loop below would never see the end of the
    // pipe.
    close(pipe_ends[1]);

    std::vector<file_totals> by_index(files);
    file_totals totals{};
    // Draining the pipe comes before waitpid: a worker blocked on a full pipe could not exit.
    // Results may arrive in any order, since each carries its index.
    while (read(pipe_ends[0], &totals, sizeof totals) == static_cast<ssize_t>(sizeof totals)) {
        if (totals.index < files) {
            by_index[totals.index] = totals;
        }
    }
    close(pipe_ends[0]);
    bool ok = true;
    for (pid_t pid : workers) {
        int status = 0;
        // `ok` comes last in the chain so that waitpid still runs for each remaining child after
        // one has failed.
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "make-corpus: a worker failed\n");
        return 1;
    }

    std::uint64_t logical = 0;
    std::uint64_t physical = 0;
    for (std::uint32_t index = 0; index < files; ++index) {
        const file_totals& file = by_index[index];
        std::printf("%s  logical %llu  physical %llu  ratio %.1fx\n", trace_path(options, index).c_str(),
                    static_cast<unsigned long long>(file.logical), static_cast<unsigned long long>(file.physical),
                    file.physical ? double(file.logical) / double(file.physical) : 0.0);
        logical += file.logical;
        physical += file.physical;
    }
    std::printf("total  logical %llu  physical %llu  ratio %.1fx\n", static_cast<unsigned long long>(logical),
                static_cast<unsigned long long>(physical), physical ? double(logical) / double(physical) : 0.0);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
