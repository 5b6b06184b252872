/* c-producer: writes the trace files of a made-up run of three warriors through the C interface. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tracefile/redtrace_trace.h"

#define WARRIORS 3u
#define MOV_I 22u /* opcode 2 (MOV) * 8 + modifier 6 (I) */
#define DJN_F 24u /* opcode 3 (DJN) * 8 + modifier 0 (F) */
#define SPL_B 10u
#define ADD_AB 35u

static int check(int code, const char* what)
{
    if (code != REDTRACE_OK) {
        fprintf(stderr, "c-producer: %s: %s\n", what, redtrace_error_message());
    }
    return code == REDTRACE_OK;
}

/* One record of `length` codes: warrior w's loop against peer p, with a DJN.F every 7th code. */
static int write_record(redtrace_writer* writer, uint32_t w, uint32_t p, size_t length)
{
    static uint8_t codes[REDTRACE_MAX_RECORD_LENGTH];
    const uint8_t loop[4] = {MOV_I, ADD_AB, SPL_B, (uint8_t)(w * 8u + p)};
    size_t i;
    for (i = 0; i < length; ++i) {
        codes[i] = i % 7u == 6u ? DJN_F : loop[i % 4u];
    }
    return check(redtrace_writer_begin_record(writer, p), "begin record") &&
           check(redtrace_writer_add_codes(writer, codes, length), "add codes") &&
           check(redtrace_writer_end_record(writer), "end record");
}

int main(int argc, char** argv)
{
    uint32_t w;
    if (argc != 2 || strcmp(argv[1], "--help") == 0) {
        fprintf(argc == 2 ? stdout : stderr,
                "usage: c-producer DIRECTORY\n"
                "Writes DIRECTORY/w0.trc .. w2.trc.\n");
        return argc == 2 ? 0 : 2;
    }
    for (w = 0; w < WARRIORS; ++w) {
        char path[4096];
        redtrace_writer* writer = NULL;
        uint32_t p;
        int ok;
        if (snprintf(path, sizeof path, "%s/w%u.trc", argv[1], (unsigned)w) >= (int)sizeof path) {
            fprintf(stderr, "c-producer: directory name too long\n");
            return 1;
        }
        if (!check(redtrace_writer_open(path, w, &writer), "open")) {
            return 1;
        }
        ok = 1;
        for (p = 0; p < WARRIORS && ok; ++p) {
            /* a record of length 0 between two others, and one longer than a block */
            ok = write_record(writer, w, p, 1000u * (w + 1u) + 13u * p) && write_record(writer, w, p, 0) &&
                 write_record(writer, w, (p + 1u) % WARRIORS, 12001u + p);
        }
        if (!check(redtrace_writer_close(writer), "close") || !ok) {
            return 1;
        }
    }
    return 0;
}
