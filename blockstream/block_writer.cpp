// The block writer.
#include "blockstream/block_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "blockstream/byte_totals.h"

namespace redtrace {

namespace {
// Packs bytes into compressed blocks and writes each as a length field followed by its data.
// block_put_byte and block_flush go through block_emit, which leaves the work to block_emit_result
// and ends the process if that fails. Only the first two reset fill, so a caller of either emit
// function must reset it itself or the same bytes go out again. The compressed data passes through
// the shared block_scratch, so one producer may emit at a time.
constexpr const char* ZLIB_TEXT_PREFIX = "zlib: ";
}

void block_put_byte(block_writer& writer, unsigned char byte)
{
    writer.data[writer.fill] = byte;
    writer.fill += 1;
    // Testing after the store keeps fill below the limit on entry: with 11999 pending, the byte
    // lands at index 11999 and the block goes out.
    if (writer.fill == BLOCK_DATA_SIZE) {
        block_emit(writer);
        writer.fill = 0;
    }
}

void block_flush(block_writer& writer)
{
    block_emit(writer);
    writer.fill = 0;
}

status block_emit_result(block_writer& writer)
{
    // A flush right after a full block therefore writes no empty block.
    if (writer.fill == 0) {
        return status_ok();
    }
    // pending count: a caller that filled data directly may have overrun it
    if (writer.fill > BLOCK_DATA_SIZE) {
        return status_error(error_code::block_write_overfull, "more than 12000 bytes pending (c1)");
    }
    // compress() takes the room available here and replaces it with the compressed size.
    uLongf length = BLOCK_COMPRESSED_MAX;
    int zlib_status = compress(block_scratch.data, &length, writer.data, static_cast<uLong>(writer.fill));
    if (zlib_status != Z_OK) {
        return status_error(error_code::block_write_compress,
                            std::string(ZLIB_TEXT_PREFIX) + zError(zlib_status) + " (c2)");
    }
    block_scratch.length = length;

    unsigned char length_field[BLOCK_LENGTH_FIELD_SIZE];
    store_u64_le(length_field, block_scratch.length);
    // Written as one 8-byte item, so a partial write returns 0 and counts as a failure.
    if (std::fwrite(length_field, sizeof length_field, 1, writer.file) != 1) {
        return status_error(error_code::block_write_length, "the block length was not written whole (c3)");
    }
    if (std::fwrite(block_scratch.data, 1, block_scratch.length, writer.file) != block_scratch.length) {
        return status_error(error_code::block_write_data, "the compressed data was not written whole (c4)");
    }
    block_byte_totals.physical_bytes += block_scratch.length;
    block_byte_totals.logical_bytes += writer.fill;
    return status_ok();
}

void block_emit(block_writer& writer)
{
    status emit = block_emit_result(writer);
    if (emit.ok()) {
        return;
    }
    if (emit.code == error_code::block_write_compress) {
        // the message is ZLIB_TEXT_PREFIX, zlib's text, then " (c2)"
        std::string_view text(emit.message);
        // Both trims must match the message built in block_emit_result: "zlib: buffer error (c2)"
        // prints as "buffer error".
        text.remove_prefix(std::strlen(ZLIB_TEXT_PREFIX));
        text.remove_suffix(std::strlen(" (c2)"));
        std::fprintf(stderr, "Z_ERROR: %.*s\n", static_cast<int>(text.size()), text.data());
    }
    block_fail(block_failure_code(emit.code));
}

}  // namespace redtrace
