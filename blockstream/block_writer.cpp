// The block writer.
#include "blockstream/block_writer.h"

#include <zlib.h>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "blockstream/byte_totals.h"

namespace redtrace {

void block_put_byte(block_writer& writer, unsigned char byte)
{
    writer.data[writer.fill] = byte;
    writer.fill += 1;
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

void block_emit(block_writer& writer)
{
    if (writer.fill == 0) {
        return;
    }
    // pending count: a caller that filled data directly may have overrun it
    if (writer.fill > BLOCK_DATA_SIZE) {
        block_fail(BLOCK_FAIL_OVERFULL);
    }
    uLongf length = BLOCK_COMPRESSED_MAX;
    int status = compress(block_scratch.data, &length, writer.data, static_cast<uLong>(writer.fill));
    if (status != Z_OK) {
        print_zlib_error(status);
        block_fail(BLOCK_FAIL_COMPRESS);
    }
    block_scratch.length = length;

    unsigned char length_field[BLOCK_LENGTH_FIELD_SIZE];
    store_u64_le(length_field, block_scratch.length);
    if (std::fwrite(length_field, sizeof length_field, 1, writer.file) != 1) {
        block_fail(BLOCK_FAIL_WRITE_LENGTH);
    }
    if (std::fwrite(block_scratch.data, 1, block_scratch.length, writer.file) != block_scratch.length) {
        block_fail(BLOCK_FAIL_WRITE_DATA);
    }
    block_byte_totals.physical_bytes += block_scratch.length;
    block_byte_totals.logical_bytes += writer.fill;
}

}  // namespace redtrace
