// The block reader: one block from a byte input, and the fatal stdio reader built on it.
#include "blockstream/block_reader.h"

#include <zlib.h>

#include "blockstream/byte_totals.h"

namespace redtrace {

// Turns one length-prefixed zlib block into plain bytes. next_block parses from any byte input and
// reports the outcome as a value; block_read calls it on a stream, ends the process on failure and
// adds to the byte totals on success. block_read builds a new input over the shared scratch buffer
// for each call, which loses no data because a stream input reads exactly the bytes asked for.
block_result next_block(byte_input& input, block_inflater* inflater,
                        std::span<unsigned char, BLOCK_COMPRESSED_MAX> dest)
{
    block_result result;
    result.offset = input_offset(input);

    // compressed length: a missing or partial field is the end of the stream
    if (input_fill(input, BLOCK_LENGTH_FIELD_SIZE) < BLOCK_LENGTH_FIELD_SIZE) {
        // Drops a partial field, so a repeated call finds nothing buffered and reports the end
        // again.
        input.pos = input.end;
        return result;
    }
    result.compressed_length = load_u64_le(input.buffer + input.pos);
    input.pos += BLOCK_LENGTH_FIELD_SIZE;
    // From here failure is the default: the early returns set only a code, and success overwrites
    // the kind at the end.
    result.kind = BLOCK_READ_FAILED;
    // Must come before the fill, which needs a count within the buffer's capacity: 13213 passes,
    // 13214 fails.
    if (result.compressed_length > BLOCK_COMPRESSED_MAX) {
        result.code = error_code::block_read_length;
        return result;
    }

    // compressed data
    if (input_fill(input, result.compressed_length) < result.compressed_length) {
        input.pos = input.end;
        result.code = error_code::block_read_truncated;
        return result;
    }
    // Holds the room in dest on entry and the inflated size afterwards.
    std::uint64_t produced = BLOCK_COMPRESSED_MAX;
    int status = block_uncompress(inflater, dest.data(), &produced, input.buffer + input.pos, result.compressed_length);
    // Consumed even when inflating failed, so the input then stands at the next length field.
    input.pos += result.compressed_length;
    if (status != Z_OK) {
        result.code = error_code::block_read_uncompress;
        result.zlib_status = status;
        return result;
    }
    result.kind = BLOCK_READ_DONE;
    result.produced = produced;
    return result;
}

bool block_read(block_reader& reader)
{
    reader.produced = 0;
    byte_input input = input_from_stream(reader.file, block_scratch.data, sizeof block_scratch.data);
    static_assert(sizeof block_scratch.data >= BLOCK_COMPRESSED_MAX);
    block_result result =
        next_block(input, block_thread_inflater(), std::span<unsigned char, BLOCK_COMPRESSED_MAX>(reader.data));
    block_scratch.length = result.compressed_length;
    if (result.kind == BLOCK_READ_END) {
        return false;
    }
    if (result.kind == BLOCK_READ_FAILED) {
        // Set only when inflating failed; the other two failures print no zlib line.
        if (result.zlib_status != Z_OK) {
            print_zlib_error(result.zlib_status);
        }
        block_fail(block_failure_code(result.code));
    }
    reader.produced = result.produced;
    block_byte_totals.physical_bytes += result.compressed_length;
    block_byte_totals.logical_bytes += result.produced;
    return true;
}

}  // namespace redtrace
