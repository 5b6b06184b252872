// Writes a trace file and reads it back through the installed C++ libraries.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/version.h"
#include "tracefile/trace_reader.h"
#include "tracefile/trace_writer.h"

// Writes 30000 codes as a single record, then reopens the file and compares what comes back. Each
// call hands on a status that decides whether the next one runs, and any failure ends in exit code
// 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
    std::vector<std::uint8_t> codes(30000);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = i % 5 == 0 ? 24 : 22;
    }
    redtrace::trace_writer writer;
    redtrace::status s = redtrace::trace_writer_open(writer, argv[1], 0);
    if (s.ok())
        s = redtrace::trace_writer_begin_record(writer, 0);
    if (s.ok())
        s = redtrace::trace_writer_add_codes(writer, codes);
    if (s.ok())
        s = redtrace::trace_writer_end_record(writer);
    // The close runs even after a failed step; the message below prefers the earlier error over
    // the one from closing.
    redtrace::status closed = redtrace::trace_writer_close(writer);
    if (!s.ok() || !closed.ok()) {
        std::fprintf(stderr, "consumer: %s\n", (s.ok() ? closed : s).message.c_str());
        return 1;
    }
    redtrace::trace_reader reader;
    s = redtrace::trace_reader_open(reader, argv[1], 1);
    if (!s.ok()) {
        std::fprintf(stderr, "consumer: %s\n", s.message.c_str());
        return 1;
    }
    redtrace::trace_record record;
    std::size_t records = 0;
    bool same = true;
    while (redtrace::trace_reader_next(reader, record)) {
        // The four-iterator form of std::equal also compares lengths, so a shorter or longer
        // record counts as different.
        same = same && std::equal(record.codes.begin(), record.codes.end(), codes.begin(), codes.end());
        ++records;
    }
    // With no records same is still true, so the count is what catches an empty file.
    if (reader.error || records != 1 || !same) {
        std::fprintf(stderr, "consumer: the file did not read back\n");
        return 1;
    }
    std::printf("redtrace %s: %zu codes read back\n", REDTRACE_VERSION, codes.size());
    return 0;
}
