// The C interface to trace files, over the C++ writer and reader.
#include "tracefile/redtrace_trace.h"

#include <new>
#include <string>
#include <utility>

#include "common/version.h"
#include "tracefile/trace_format.h"
#include "tracefile/trace_reader.h"
#include "tracefile/trace_writer.h"

// Wraps the C++ trace writer and reader in heap-allocated handles that C code holds only by
// pointer. Calls first reject null arguments, then run the C++ function inside guarded, which
// turns exceptions into codes, while result translates a failed status through C_CODES. Failures
// pass through fail, which keeps the text in a per-thread string for redtrace_error_message. A
// handle exists only after a successful open and lives until its close call, which frees it even
// when closing reports an error.
struct redtrace_writer {
    redtrace::trace_writer writer;
};

struct redtrace_reader {
    redtrace::trace_reader reader;
};

namespace {

// The C header has to spell the limit as a macro, so the build stops here if it drifts from the
// C++ constant.
static_assert(REDTRACE_MAX_RECORD_LENGTH == redtrace::MAX_RECORD_LENGTH);

// One string per thread, so a failure on one thread cannot replace the text or invalidate the
// pointer another thread is reading.
thread_local std::string last_message;

int fail(int code, std::string message)
{
    try {
        last_message = std::move(message);
    } catch (...) {
        // Clearing allocates nothing, so the caller still gets its code, with an empty message
        // instead of a stale one.
        last_message.clear();
    }
    return code;
}

// The C code of every failure the writer and the reader report.
constexpr std::pair<redtrace::error_code, int> C_CODES[] = {
    {redtrace::error_code::trace_write_open, REDTRACE_ERROR_OPEN},
    {redtrace::error_code::trace_write_io, REDTRACE_ERROR_IO},
    {redtrace::error_code::trace_write_too_long, REDTRACE_ERROR_TOO_LONG},
    {redtrace::error_code::trace_write_bad_code, REDTRACE_ERROR_BAD_CODE},
    {redtrace::error_code::trace_write_state, REDTRACE_ERROR_STATE},
    {redtrace::error_code::trace_write_compress, REDTRACE_ERROR_IO},
    {redtrace::error_code::trace_cannot_open, REDTRACE_ERROR_OPEN},
    {redtrace::error_code::trace_read_failed, REDTRACE_ERROR_IO},
    {redtrace::error_code::trace_length_unreadable, REDTRACE_ERROR_IO},
    {redtrace::error_code::trace_length_missing, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_length_too_large, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_header_missing, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_bad_code, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_warrior_out_of_range, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_peer_out_of_range, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::trace_length_mismatch, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::block_read_length, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::block_read_truncated, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::block_read_uncompress, REDTRACE_ERROR_FORMAT},
    {redtrace::error_code::out_of_memory, REDTRACE_ERROR_MEMORY},
};

// Success returns before touching last_message, so an older failure's text stays readable after
// later calls succeed. Only the returned code tells whether a call failed.
int result(const redtrace::status& s)
{
    if (s.ok()) {
        return REDTRACE_OK;
    }
    for (const auto& [code, c_code] : C_CODES) {
        if (code == s.code) {
            return fail(c_code, s.message);
        }
    }
    // A code absent from C_CODES is still reported as a failure, with its own message. A new C++
    // error code needs a row in the table to get a more exact C code.
    return fail(REDTRACE_ERROR_IO, s.message);
}

// Runs `body`, turning an escaping exception into an error code: nothing C++ crosses the
// interface.
template <typename Body>
int guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return fail(REDTRACE_ERROR_MEMORY, "out of memory");
    } catch (...) {
        return fail(REDTRACE_ERROR_MEMORY, "unexpected failure");
    }
}

int null_handle()
{
    return fail(REDTRACE_ERROR_ARGUMENT, "null handle");
}

}  // namespace

extern "C" {

const char* redtrace_error_message(void)
{
    // Points into the thread's own string, so the caller must copy the text if it is needed past
    // the next failure.
    return last_message.c_str();
}

const char* redtrace_version(void)
{
    return REDTRACE_VERSION;
}

int redtrace_writer_open(const char* path, uint32_t warrior_index, redtrace_writer** writer)
{
    if (writer == nullptr || path == nullptr) {
        return fail(REDTRACE_ERROR_ARGUMENT, "null path or handle pointer");
    }
    *writer = nullptr;
    return guarded([&]() -> int {
        auto* handle = new redtrace_writer;
        int code = result(redtrace::trace_writer_open(handle->writer, path, warrior_index));
        // result has already stored the message of the failed open. The close is needed because a
        // failed header write leaves the file open, and its own status is dropped without going
        // through result, so it cannot overwrite that message.
        if (code != REDTRACE_OK) {
            (void)redtrace::trace_writer_close(handle->writer);
            delete handle;
            return code;
        }
        *writer = handle;
        return REDTRACE_OK;
    });
}

int redtrace_writer_begin_record(redtrace_writer* writer, uint32_t peer_index)
{
    if (writer == nullptr) {
        return null_handle();
    }
    return guarded([&]() -> int { return result(redtrace::trace_writer_begin_record(writer->writer, peer_index)); });
}

int redtrace_writer_add_codes(redtrace_writer* writer, const uint8_t* codes, size_t count)
{
    // A null pointer is accepted with a count of 0, which makes an empty span and appends nothing.
    if (writer == nullptr || (codes == nullptr && count != 0)) {
        return fail(REDTRACE_ERROR_ARGUMENT, "null handle or codes");
    }
    return guarded([&]() -> int {
        return result(redtrace::trace_writer_add_codes(writer->writer, std::span<const std::uint8_t>(codes, count)));
    });
}

int redtrace_writer_end_record(redtrace_writer* writer)
{
    if (writer == nullptr) {
        return null_handle();
    }
    return guarded([&]() -> int { return result(redtrace::trace_writer_end_record(writer->writer)); });
}

int redtrace_writer_close(redtrace_writer* writer)
{
    if (writer == nullptr) {
        return REDTRACE_OK;
    }
    // guarded returns a code instead of throwing, so the delete below is reached on every path.
    // The handle must not be used or closed again, even after an error.
    int code = guarded([&]() -> int { return result(redtrace::trace_writer_close(writer->writer)); });
    delete writer;
    return code;
}

int redtrace_reader_open(const char* path, uint32_t warrior_count, redtrace_reader** reader)
{
    if (reader == nullptr || path == nullptr) {
        return fail(REDTRACE_ERROR_ARGUMENT, "null path or handle pointer");
    }
    *reader = nullptr;
    return guarded([&]() -> int {
        auto* handle = new redtrace_reader;
        redtrace::status open = redtrace::trace_reader_open(handle->reader, path, warrior_count);
        // Unlike the writer's open, no close is needed before the delete: trace_reader_open has
        // already closed the file when it returns a failure.
        if (!open.ok()) {
            int code = result(open);
            delete handle;
            return code;
        }
        *reader = handle;
        return REDTRACE_OK;
    });
}

uint32_t redtrace_reader_warrior_index(const redtrace_reader* reader)
{
    // A null handle gives 0 and sets no message, so it looks the same as a file whose warrior
    // index is 0.
    return reader == nullptr ? 0 : reader->reader.warrior_index;
}

int redtrace_reader_next(redtrace_reader* reader, redtrace_record* record, int* has_record)
{
    if (reader == nullptr || record == nullptr || has_record == nullptr) {
        return fail(REDTRACE_ERROR_ARGUMENT, "null handle, record or flag");
    }
    *has_record = 0;
    return guarded([&]() -> int {
        // This local only carries a view. The codes it points to lie in the reader's own record
        // buffer, so the pointer handed out below outlives it.
        redtrace::trace_record next;
        if (redtrace::trace_reader_next(reader->reader, next)) {
            record->peer_index = next.peer_index;
            record->codes = next.codes.data();
            record->count = next.codes.size();
            *has_record = 1;
            return REDTRACE_OK;
        }
        // A false return means either the end or a failure, and only the stored error tells them
        // apart. The error stays set until another open, so calling again after a failure returns
        // the same failure, not a clean end.
        if (reader->reader.error) {
            return result(redtrace::trace_read_status(*reader->reader.error));
        }
        return REDTRACE_OK;
    });
}

void redtrace_reader_close(redtrace_reader* reader)
{
    if (reader != nullptr) {
        redtrace::trace_reader_close(reader->reader);
        delete reader;
    }
}

}  // extern "C"
