// reader-count: counts trace files' execution codes through the trace-record reader, as a consumer of the library
// would.
#include <cstdio>
#include <vector>

#include "report/record_count.h"
#include "tracefile/trace_reader.h"

// Reads every trace file named on the command line and prints the total instruction count, a
// checksum and the physical bytes read. One reader is reopened for each file, and each of its
// records is added to the shared counts and to one cell of a matrix. The number of files serves as
// the number of warriors, so it sizes the matrix and is passed to the reader.
int main(int argc, char** argv)
{
    using namespace redtrace;
    if (argc < 2) {
        std::fprintf(stderr, "usage: reader-count FILE ...\n");
        return 2;
    }
    auto n = static_cast<std::uint32_t>(argc - 1);
    std::vector<pair_cell> matrix(static_cast<std::size_t>(n) * n, pair_cell{0, 0});
    code_counts counts;
    std::uint64_t physical = 0;
    trace_reader reader;
    for (int i = 1; i < argc; ++i) {
        if (!trace_reader_open(reader, argv[i], n).ok()) {
            std::fprintf(stderr, "%s\n", trace_read_status(*reader.error).message.c_str());
            return 1;
        }
        pair_cell* row = matrix.data() + static_cast<std::size_t>(reader.warrior_index) * n;
        trace_record record;
        while (trace_reader_next(reader, record)) {
            count_record(counts, record.codes, row[record.peer_index]);
        }
        // The loop above also ends on a read error, so only this check tells it from the end of
        // the file.
        if (reader.error) {
            std::fprintf(stderr, "%s\n", trace_read_status(*reader.error).message.c_str());
            return 1;
        }
        physical += reader.physical_bytes;
    }
    std::printf("instructions %llu checksum %u physical %llu\n",
                static_cast<unsigned long long>(counts.instruction_count), counts.checksum,
                static_cast<unsigned long long>(physical));
    return 0;
}
