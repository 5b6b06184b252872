// Fuzz target: trace-report on one to three trace files cut from the input, checked against
// reading the same files one by one through analyze_trace_file and through the trace-record reader,
// and the reader and the command's counts against a reading of the bytes with zlib alone.
//
// The input is the files' bytes joined by FILE_SEPARATOR; a third separator and what follows
// it stay in the third file. Each file lives in a memfd and is named by its /proc/self/fd path,
// so the command opens, stats and reads it exactly as it would a file on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "blockstream/block_format.h"
#include "blockstream/byte_totals.h"
#include "fuzz/captured_output.h"
#include "report/run.h"
#include "report/tallies.h"
#include "report/trace_scan.h"
#include "tests/support/fatal_throw.h"
#include "tests/support/one_by_one.h"
#include "tracefile/trace_reader.h"

namespace {

using redtrace::fuzz::captured_output;

constexpr std::string_view FILE_SEPARATOR = "<EOF>";
constexpr std::size_t MAX_FILES = 3;
constexpr std::string_view PAGE_HEAD = "<html>\n<body>\n<h1>RESULTS</h1>\n";
constexpr std::string_view PAGE_TAIL = "</body>\n</html>\n";

// The memfds are made once and rewritten for every input.
struct trace_files {
    int fds[MAX_FILES];
    std::string paths[MAX_FILES];

    trace_files()
    {
        for (std::size_t i = 0; i < MAX_FILES; ++i) {
            fds[i] = memfd_create("trace", MFD_CLOEXEC);
            if (fds[i] < 0) {
                std::perror("memfd_create");
                std::abort();
            }
            paths[i] = "/proc/self/fd/" + std::to_string(fds[i]);
        }
    }

    void write(std::size_t i, std::string_view content) const
    {
        if (::ftruncate(fds[i], 0) != 0) {
            std::perror("ftruncate");
            std::abort();
        }
        std::size_t done = 0;
        while (done < content.size()) {
            ssize_t n = ::pwrite(fds[i], content.data() + done, content.size() - done, static_cast<off_t>(done));
            if (n <= 0) {
                std::perror("pwrite");
                std::abort();
            }
            done += static_cast<std::size_t>(n);
        }
    }
};

std::vector<std::string_view> split_files(std::string_view input)
{
    std::vector<std::string_view> files;
    while (files.size() + 1 < MAX_FILES) {
        std::size_t at = input.find(FILE_SEPARATOR);
        if (at == std::string_view::npos) {
            break;
        }
        files.push_back(input.substr(0, at));
        input.remove_prefix(at + FILE_SEPARATOR.size());
    }
    files.push_back(input);
    return files;
}

struct run_result {
    int status;
    captured_output output;
};

run_result run_command(std::vector<std::string> words)
{
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    redtrace::reset_byte_totals();
    int status = -1;
    captured_output output = redtrace::fuzz::capture_output(
        [&] { status = redtrace::run_trace_report(static_cast<int>(argv.size()), argv.data()); });
    return {status, output};
}

// What the command must print: the files in order through the single-file library entry,
// stopping at the first failure, then the page.
run_result run_one_by_one(const std::vector<std::string>& paths)
{
    int status = 0;
    captured_output output = redtrace::fuzz::capture_output([&] { status = redtrace::test::report_one_by_one(paths); });
    return {status, output};
}

// ---- The trace format read straight from the bytes, with nothing of the project but the
// format's numbers: fields little-endian, blocks inflated by zlib's uncompress() alone.

struct plain_record {
    std::uint32_t peer;
    std::uint64_t offset;
    std::string codes;

    bool operator==(const plain_record&) const = default;
};

struct plain_file {
    std::vector<plain_record> records;  // every whole record before the first fault
    bool failed = false;
    int status = 0;          // the trace status of the fault (x4 ... x11), 0 for a block fault
    std::string block_code;  // d1, d2 or d3 for a block fault
    std::uint64_t offset = 0;
};

constexpr std::uint64_t PLAIN_MAX_RECORD = 80000;
constexpr std::uint64_t PLAIN_MAX_BLOCK = 13213;

std::uint64_t little_endian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t k = width; k > 0; --k) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + k - 1]);
    }
    return value;
}

// A file of n warriors: warrior_index, then records of peer_index, record_length and blocks of
// an 8-byte length L and L bytes of zlib data, until the record's codes are gathered.
plain_file read_plainly(std::string_view bytes, std::uint32_t n)
{
    plain_file file;
    const auto fault = [&](int status, const char* block_code, std::uint64_t offset) {
        file.failed = true;
        file.status = status;
        file.block_code = block_code;
        file.offset = offset;
        return file;
    };
    if (bytes.size() < 4) {
        return fault(6, "", 0);
    }
    if (little_endian(bytes, 0, 4) >= n) {
        return fault(8, "", 0);
    }
    std::size_t at = 4;
    std::string inflated(PLAIN_MAX_BLOCK, '\0');
    while (bytes.size() - at >= 4) {  // fewer than 4 stray bytes at the end are no record
        const std::size_t record = at;
        const auto peer = static_cast<std::uint32_t>(little_endian(bytes, at, 4));
        at += 4;
        if (peer >= n) {
            return fault(9, "", record);
        }
        if (bytes.size() - at < 4) {
            return fault(5, "", record + 4);
        }
        const std::uint64_t length = little_endian(bytes, at, 4);
        at += 4;
        if (length > PLAIN_MAX_RECORD) {
            return fault(4, "", record + 4);
        }
        std::string codes;
        do {  // one block even for a record of length 0
            if (bytes.size() - at < 8) {
                at = bytes.size();  // no whole block length: the end of the blocks
                break;
            }
            const std::size_t block = at;
            const std::uint64_t compressed = little_endian(bytes, at, 8);
            at += 8;
            if (compressed > PLAIN_MAX_BLOCK) {
                return fault(0, "d1", block);
            }
            if (bytes.size() - at < compressed) {
                return fault(0, "d2", block);
            }
            uLongf produced = PLAIN_MAX_BLOCK;
            if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &produced,
                           reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uLong>(compressed)) != Z_OK) {
                return fault(0, "d3", block);
            }
            at += compressed;
            codes.append(inflated, 0, produced);
        } while (codes.size() < length);
        if (codes.size() != length) {
            return fault(11, "", record);
        }
        for (char code : codes) {
            if (static_cast<unsigned char>(code) > 150) {
                return fault(7, "", record);
            }
        }
        file.records.push_back({peer, record, std::move(codes)});
    }
    return file;
}

// The files in order through the trace-record reader, bounded by their number: the records
// and the first fault must be those of the plain reading, the first error must print as the
// command's diagnostic, and without one the command counted exactly the plain reading's codes
// (trace_tallies hold the last clean run's counts).
void check_reader(const std::vector<std::string>& paths, const std::vector<std::string_view>& contents,
                  const run_result& command)
{
    auto n = static_cast<std::uint32_t>(paths.size());
    redtrace::trace_reader reader;
    std::uint64_t codes = 0;
    std::uint32_t checksum = 0;
    std::array<std::uint64_t, 256> histogram{};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const plain_file plain = read_plainly(contents[i], n);
        std::vector<plain_record> records;
        if (redtrace::trace_reader_open(reader, paths[i].c_str(), n).ok()) {
            redtrace::trace_record record;
            while (redtrace::trace_reader_next(reader, record)) {
                records.push_back(
                    {record.peer_index, record.offset,
                     std::string(reinterpret_cast<const char*>(record.codes.data()), record.codes.size())});
                for (std::uint8_t code : record.codes) {
                    checksum += code;
                    ++histogram[code];
                }
                codes += record.codes.size();
            }
        }
        if (records != plain.records) {
            std::fprintf(stderr, "file %zu: the reader gave %zu records, the plain reading %zu\n", i, records.size(),
                         plain.records.size());
            redtrace::fuzz::fuzz_finding("the reader's records differ from the bytes read plainly", command.output);
        }
        const auto same_fault = [&](const redtrace::trace_read_error& error) {
            const char* block_code = redtrace::block_failure_code(error.code);
            return static_cast<int>(redtrace::trace_status_of(error.code)) == plain.status &&
                   (block_code != nullptr ? block_code : "") == plain.block_code && error.offset == plain.offset;
        };
        if (reader.error.has_value() != plain.failed || (plain.failed && !same_fault(*reader.error))) {
            std::fprintf(stderr, "file %zu: plain reading %s status %d %s at %llu\n", i,
                         plain.failed ? "fails" : "passes", plain.status, plain.block_code.c_str(),
                         static_cast<unsigned long long>(plain.offset));
            redtrace::fuzz::fuzz_finding("the reader's verdict differs from the bytes read plainly",
                                         {reader.error ? reader.error->message : "no error", ""});
        }
        if (reader.error) {
            captured_output printed = redtrace::fuzz::capture_output([&] {
                redtrace::print_trace_failure(*reader.error, paths[i].c_str());
                std::fflush(stdout);
            });
            if (command.status != 1 || printed.out != command.output.out || printed.err != command.output.err) {
                redtrace::fuzz::fuzz_finding("the reader's first error differs from the command's diagnostic", printed);
            }
            return;
        }
    }
    bool same_histogram = true;
    for (std::size_t code = 0; code < redtrace::EXEC_CODE_LIMIT; ++code) {
        same_histogram = same_histogram && histogram[code] == redtrace::trace_tallies.histogram[code];
    }
    if (command.status != 0 || codes != redtrace::trace_tallies.instruction_count ||
        checksum != redtrace::trace_tallies.checksum || !same_histogram) {
        redtrace::fuzz::fuzz_finding("the reader read a run the command did not count alike", command.output);
    }
}

void check_run(const run_result& command, const run_result& expected)
{
    const captured_output& output = command.output;
    if (command.status != expected.status || output.out != expected.output.out || output.err != expected.output.err) {
        std::fprintf(stderr, "one by one: status %d\n", expected.status);
        redtrace::fuzz::fuzz_finding("the command and the files read one by one differ", output);
    }
    std::string_view out = output.out;
    if (command.status == 0) {
        if (!out.starts_with(PAGE_HEAD) || !out.ends_with(PAGE_TAIL) || !output.err.empty()) {
            redtrace::fuzz::fuzz_finding("exit status 0 without a whole page", output);
        }
        return;
    }
    // A failure prints one diagnostic: a trace status on standard output, or a block
    // failure on standard error, and no part of the page.
    if (command.status != 1 || out.find("<html>") != std::string_view::npos ||
        output.out.empty() == output.err.empty()) {
        redtrace::fuzz::fuzz_finding("a failed run printed something besides one diagnostic", output);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const trace_files files;
    redtrace::test::install_throwing_fatal_handler();

    std::vector<std::string_view> contents = split_files({reinterpret_cast<const char*>(data), size});
    std::vector<std::string> words = {"trace-report"};
    for (std::size_t i = 0; i < contents.size(); ++i) {
        files.write(i, contents[i]);
        words.push_back(files.paths[i]);
    }
    run_result command = run_command(words);
    std::vector<std::string> paths(words.begin() + 1, words.end());
    run_result expected = run_one_by_one(paths);
    check_run(command, expected);
    check_reader(paths, contents, command);
    return 0;
}
