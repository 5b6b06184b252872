// Reading trace files record by record.
#include "tracefile/trace_reader.h"
#include "blockstream/block_format.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "blockstream/block_reader.h"
#include "common/names.h"
#include "tracefile/trace_reader_source.h"

namespace redtrace {

namespace {

// Turns a trace file into a sequence of checked records. trace_reader_open prepares the buffers,
// resets the state and reads the warrior index; trace_reader_next then reads one record's two
// fields, inflates its blocks one behind another into a shared buffer and hands out a view of it.
// Failures go through fail, which stores the error with its message and closes the file. Closing
// sets at_end, so further calls to trace_reader_next return false until the next open.
constexpr std::size_t INPUT_CAPACITY = 1 << 19;  // read buffer of one reader, bytes

// Records the error, closes the file, returns false.
bool fail(trace_reader& reader, trace_read_error error)
{
    error.file = reader.file;
    // Built after the caller has filled in the code, offsets and values, because the text is made
    // from those fields. reader.file and reader.warrior_count must also be set by now, which is
    // why the open assigns them before it can fail.
    error.message = trace_error_message(error, reader.warrior_count);
    reader.error = std::move(error);
    trace_reader_close(reader);
    return false;
}

trace_read_error trace_error(error_code code, std::uint64_t offset, std::uint64_t value = 0)
{
    trace_read_error error;
    error.code = code;
    error.offset = offset;
    error.value = value;
    return error;
}

std::string reason(int error)
{
    // An error number of 0 would be described as if nothing had gone wrong, so it is reported as a
    // general input/output error.
    return std::strerror(error != 0 ? error : EIO);
}

}  // namespace

std::string trace_error_message(const trace_read_error& error, std::uint32_t warrior_count)
{
    auto text = [](auto value) { return std::to_string(value); };
    // Block failures are handled first, since trace_status_of knows only the reader's own codes
    // and would send them to the empty default text.
    if (const char* block_code = block_failure_code(error.code)) {
        std::string head = "block at offset " + text(error.offset) + ": ";
        std::string tail = std::string(" (") + block_code + ")";
        if (error.code == error_code::block_read_length) {
            return head + "compressed length " + text(error.value) + " is above " + text(BLOCK_COMPRESSED_MAX) + tail;
        }
        if (error.code == error_code::block_read_truncated) {
            return head + "the file ends inside its " + text(error.value) + " bytes of compressed data" + tail;
        }
        return head + "zlib: " + zError(error.zlib_status) + tail;
    }
    std::string files =
        " is not below the " + text(warrior_count) + (warrior_count == 1 ? " trace file" : " trace files");
    switch (trace_status_of(error.code)) {
    case TRACE_CANNOT_OPEN: return "cannot open: " + reason(error.os_error) + " (x3)";
    case TRACE_HEADER_MISSING: return "no whole 4-byte warrior index (x6)";
    case TRACE_WARRIOR_OUT_OF_RANGE: return "warrior index " + text(error.value) + files + " (x8)";
    case TRACE_READ_ERROR: return "read error where a record may begin: " + reason(error.os_error) + " (x1)";
    case TRACE_PEER_OUT_OF_RANGE: return "peer index " + text(error.value) + files + " (x9)";
    case TRACE_LENGTH_MISSING:
        // Two error codes share x5: trace_length_missing for a file that just ends and
        // trace_length_unreadable for a failed read. The saved errno picks the wording.
        return error.os_error != 0 ? "no whole record length: " + reason(error.os_error) + " (x5)"
                                   : std::string("the file ends before a whole record length (x5)");
    case TRACE_LENGTH_TOO_LARGE:
        return "record length " + text(error.value) + " is above " + text(MAX_RECORD_LENGTH) + " (x4)";
    case TRACE_LENGTH_MISMATCH:
        return "record at offset " + text(error.offset) + ": its blocks hold " + text(error.first) +
               " bytes, its length says " + text(error.second) + " (x11)";
    case TRACE_BAD_CODE:
        return "record at offset " + text(error.offset) + ": execution code " + text(error.second) + " at position " +
               text(error.first) + " is above 150 (x7)";
    default: return "";
    }
}

status trace_read_status(const trace_read_error& error)
{
    return status_error(error.code, error.file + ": " + error.message);
}

status trace_reader_open(trace_reader& reader, const char* path, std::uint32_t warrior_count)
{
    // A reader may be reused while a file is still open, so that file is closed before its input
    // is replaced.
    trace_reader_close(reader);
    if (reader.source == nullptr) {
        reader.source.reset(new trace_reader_source);
        reader.source->input_buffer.resize(INPUT_CAPACITY);
        // One largest block of room past the longest record: a block is only placed here while
        // gathered is below length, so it starts at 79999 at the latest and ends within 80000 +
        // 13213 bytes.
        reader.record.resize(MAX_RECORD_LENGTH + BLOCK_COMPRESSED_MAX);
        reader.overflow.resize(BLOCK_COMPRESSED_MAX);
    }
    trace_reader_source& source = *reader.source;
    if (source.inflater == nullptr) {
        source.inflater.reset(block_inflater_new());
    }
    reader.file = path;
    reader.warrior_count = warrior_count;
    reader.warrior_index = 0;
    reader.physical_bytes = 0;
    reader.logical_bytes = 0;
    reader.error.reset();
    // Starts from an input with no file, over the buffer kept in source. That buffer must not be
    // resized while the input uses it.
    source.input = input_from_fd(-1, source.input_buffer.data(), source.input_buffer.size());
    if (!input_open(source.input, path)) {
        trace_read_error error = trace_error(error_code::trace_cannot_open, 0);
        error.os_error = errno;
        fail(reader, std::move(error));
        return trace_read_status(*reader.error);
    }
    // Set only once the file is open. If a header check below fails, fail closes the file and sets
    // it back to true.
    reader.at_end = false;

    // warrior_index
    unsigned char field[TRACE_FIELD_SIZE];
    // A read error and a file shorter than 4 bytes are both reported as a missing header here.
    if (input_read(source.input, field, sizeof field) != sizeof field) {
        fail(reader, trace_error(error_code::trace_header_missing, 0));
        return trace_read_status(*reader.error);
    }
    reader.warrior_index = load_u32_le(field);
    // Valid indices run from 0 to warrior_count - 1, so a count of 0 rejects every file.
    if (reader.warrior_index >= warrior_count) {
        fail(reader, trace_error(error_code::trace_warrior_out_of_range, 0, reader.warrior_index));
        return trace_read_status(*reader.error);
    }
    return status_ok();
}

bool trace_reader_next(trace_reader& reader, trace_record& record)
{
    if (reader.at_end) {
        return false;
    }
    byte_input& input = reader.source->input;
    block_inflater* inflater = reader.source->inflater.get();
    unsigned char field[TRACE_FIELD_SIZE];
    // Taken before anything is read, so later errors and record.offset can name the record's first
    // byte, and record_length lies 4 bytes further on.
    std::uint64_t record_offset = input_offset(input);

    // peer_index: the file may end here, and fewer than 4 stray bytes are ignored
    if (input_read(input, field, sizeof field) != sizeof field) {
        // A short read at the end of the file is the normal way to finish: the reader closes
        // without setting an error. A short read for another reason is a failure.
        if (input.at_eof) {
            trace_reader_close(reader);
            return false;
        }
        trace_read_error error = trace_error(error_code::trace_read_failed, record_offset);
        error.os_error = input.error_number;
        return fail(reader, std::move(error));
    }
    std::uint32_t peer_index = load_u32_le(field);
    if (peer_index >= reader.warrior_count) {
        return fail(reader, trace_error(error_code::trace_peer_out_of_range, record_offset, peer_index));
    }

    // record_length
    if (input_read(input, field, sizeof field) != sizeof field) {
        trace_read_error error = trace_error(error_code::trace_length_missing, record_offset + TRACE_FIELD_SIZE);
        error.os_error = input.failed ? input.error_number : 0;
        // trace_length_missing is kept unless the read left an errno, so a truncated file and a
        // failing device get different codes.
        if (error.os_error != 0) {
            error.code = error_code::trace_length_unreadable;
        }
        return fail(reader, std::move(error));
    }
    std::uint32_t length = load_u32_le(field);
    // Checked before any block is read, because the room in reader.record is computed from this
    // limit.
    if (length > MAX_RECORD_LENGTH) {
        return fail(reader, trace_error(error_code::trace_length_too_large, record_offset + TRACE_FIELD_SIZE, length));
    }

    // blocks: the first is read even for a record of length 0
    std::uint32_t gathered = 0;
    do {
        // A record of 25000 codes in blocks of 12000, 12000 and 1000 puts them at 0, 12000 and
        // 24000. The overflow buffer is used only when length is 0, since the loop otherwise stops
        // as soon as gathered reaches length.
        unsigned char* dest = gathered < length ? reader.record.data() + gathered : reader.overflow.data();
        block_result block =
            next_block(input, inflater, std::span<unsigned char, BLOCK_COMPRESSED_MAX>(dest, BLOCK_COMPRESSED_MAX));
        // Running out of blocks is judged by the size check after the loop: a record still short
        // of its length fails there, while one of length 0 passes without a block.
        if (block.kind == BLOCK_READ_END) {
            break;
        }
        if (block.kind == BLOCK_READ_FAILED) {
            trace_read_error error = trace_error(block.code, block.offset, block.compressed_length);
            error.zlib_status = block.zlib_status;
            return fail(reader, std::move(error));
        }
        reader.physical_bytes += block.compressed_length;
        reader.logical_bytes += block.produced;
        // Content past record_length still counts towards the gathered size.
        gathered += static_cast<std::uint32_t>(block.produced);
    } while (gathered < length);
    // Catches both too few and too many bytes. A length of 10 with a block of 12 leaves gathered
    // at 12 and fails, although the first 10 codes are present.
    if (gathered != length) {
        trace_read_error error = trace_error(error_code::trace_length_mismatch, record_offset);
        error.first = gathered;
        error.second = length;
        return fail(reader, std::move(error));
    }

    const std::uint8_t* codes = reader.record.data();
    if (reader.check_codes) {
        // One branch-free pass over the record, and a search only when it holds a bad code.
        std::uint8_t highest = 0;
        for (std::uint32_t i = 0; i < length; ++i) {
            highest = codes[i] > highest ? codes[i] : highest;
        }
        if (highest >= EXEC_CODE_LIMIT) {
            std::uint32_t i = 0;
            // Needs no bound: highest has shown that a bad code exists below length. The search
            // finds the first one, which need not be the largest.
            while (codes[i] < EXEC_CODE_LIMIT) {
                ++i;
            }
            trace_read_error error = trace_error(error_code::trace_bad_code, record_offset);
            error.first = i;
            error.second = codes[i];
            return fail(reader, std::move(error));
        }
    }
    record.peer_index = peer_index;
    // A view into reader.record, not a copy. The next record is inflated over the same bytes.
    record.codes = std::span<const std::uint8_t>(codes, length);
    record.offset = record_offset;
    return true;
}

void trace_reader_close(trace_reader& reader)
{
    // There is no source before the first open. The error, counters and record buffer are left
    // alone, so a caller can still read them after the end of the file.
    if (reader.source != nullptr) {
        input_close(reader.source->input);
    }
    reader.at_end = true;
}

void trace_reader_source_deleter::operator()(trace_reader_source* source) const
{
    // Defined here because the header only declares trace_reader_source, and deleting it needs the
    // full type so that its members are destroyed.
    delete source;
}

}  // namespace redtrace
