/* The C interface to trace files: a writer and a reader behind opaque handles. */
#ifndef REDTRACE_TRACE_H
#define REDTRACE_TRACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Every call that can fail returns REDTRACE_OK (0) or one of the error codes below, and then
 * leaves a message for a person, naming the file, in redtrace_error_message(). No call prints,
 * ends the process or lets a C++ exception out.
 */
enum {
    REDTRACE_OK = 0,
    REDTRACE_ERROR_OPEN = 1,     /* the file could not be created or opened */
    REDTRACE_ERROR_IO = 2,       /* a write, flush, close or read failed */
    REDTRACE_ERROR_TOO_LONG = 3, /* a record would hold more than REDTRACE_MAX_RECORD_LENGTH codes */
    REDTRACE_ERROR_BAD_CODE = 4, /* an execution code above 150 */
    REDTRACE_ERROR_STATE = 5,    /* a call out of order: codes outside a record, close inside one */
    REDTRACE_ERROR_ARGUMENT = 7, /* a null handle or pointer */
    REDTRACE_ERROR_MEMORY = 8,   /* out of memory */
    REDTRACE_ERROR_FORMAT = 9    /* the file is not a good trace file (reader) */
};

#define REDTRACE_MAX_RECORD_LENGTH 80000u /* most execution codes in one record */
#define REDTRACE_EXEC_CODE_LIMIT 151u     /* execution codes are 0 .. 150 */

/* The message of the last call that failed on this thread; "" before any failure. Valid until
 * the next failing call on this thread. */
const char* redtrace_error_message(void);

/* The library's version, such as "0.1.0". */
const char* redtrace_version(void);

/* ---- Writing ----
 * A trace file is the warrior's index, then records: the index of the peer warrior and the
 * execution codes (opcode * 8 + modifier) executed against it. A record is held in memory
 * until redtrace_writer_end_record encodes and writes it; a record of length 0 is allowed
 * anywhere. */
typedef struct redtrace_writer redtrace_writer;

/* Creates (or truncates) the file at `path` and writes `warrior_index`. On success *writer is
 * a new handle; on failure it is set to NULL. */
int redtrace_writer_open(const char* path, uint32_t warrior_index, redtrace_writer** writer);

int redtrace_writer_begin_record(redtrace_writer* writer, uint32_t peer_index);
/* Appends `count` codes to the open record; nothing is appended when one of them is above 150
 * or the record would grow past REDTRACE_MAX_RECORD_LENGTH. */
int redtrace_writer_add_codes(redtrace_writer* writer, const uint8_t* codes, size_t count);
int redtrace_writer_end_record(redtrace_writer* writer);

/* Flushes and closes the file and frees the handle, whatever the result (NULL is allowed and
 * is REDTRACE_OK). Fails when a record is still open (it is not written) or when anything
 * could not be written. */
int redtrace_writer_close(redtrace_writer* writer);

/* ---- Reading ----
 * The same checks as the trace-report command; `warrior_count` bounds the warrior and peer
 * indices. */
typedef struct redtrace_reader redtrace_reader;

typedef struct redtrace_record {
    uint32_t peer_index;
    const uint8_t* codes; /* valid until the next call on the reader */
    size_t count;
} redtrace_record;

/* Opens the file and reads its warrior index. On failure *reader is set to NULL. */
int redtrace_reader_open(const char* path, uint32_t warrior_count, redtrace_reader** reader);

uint32_t redtrace_reader_warrior_index(const redtrace_reader* reader);

/* Reads the next record into *record and sets *has_record to 1; at the clean end of the file
 * sets *has_record to 0. A malformed file fails with REDTRACE_ERROR_FORMAT (or
 * REDTRACE_ERROR_IO for a read error), the message naming the fault, its code and offset. */
int redtrace_reader_next(redtrace_reader* reader, redtrace_record* record, int* has_record);

/* Closes the file and frees the handle (NULL is allowed). */
void redtrace_reader_close(redtrace_reader* reader);

#ifdef __cplusplus
}
#endif

#endif /* REDTRACE_TRACE_H */
