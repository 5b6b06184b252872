/* Writes a trace file and reads it back through the installed C interface. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tracefile/redtrace_trace.h"

/* Writes one record of 1000 codes, reads it back from the same file, and exits with 0 if they
   match, 1 if a step fails and 2 on wrong usage. */
int main(int argc, char** argv)
{
    uint8_t codes[1000];
    redtrace_writer* writer = NULL;
    redtrace_reader* reader = NULL;
    redtrace_record record;
    int has_record = 0;
    size_t i;
    if (argc != 2) {
        fprintf(stderr, "usage: c_consumer FILE\n");
        return 2;
    }
    for (i = 0; i < sizeof codes; ++i) {
        codes[i] = (uint8_t)(i % 151u);
    }
    /* The chain stops at the first failure, so its order matters: the writer is closed before the
       reader opens the file, and record.count is checked before memcmp relies on that length. */
    if (redtrace_writer_open(argv[1], 0, &writer) != REDTRACE_OK ||
        redtrace_writer_begin_record(writer, 0) != REDTRACE_OK ||
        redtrace_writer_add_codes(writer, codes, sizeof codes) != REDTRACE_OK ||
        redtrace_writer_end_record(writer) != REDTRACE_OK || redtrace_writer_close(writer) != REDTRACE_OK ||
        redtrace_reader_open(argv[1], 1, &reader) != REDTRACE_OK ||
        redtrace_reader_next(reader, &record, &has_record) != REDTRACE_OK || !has_record ||
        record.count != sizeof codes || memcmp(record.codes, codes, sizeof codes) != 0) {
        fprintf(stderr, "c_consumer: %s\n", redtrace_error_message());
        return 1;
    }
    redtrace_reader_close(reader);
    printf("redtrace %s: %u codes read back from C\n", redtrace_version(), (unsigned)sizeof codes);
    return 0;
}
