// The block reader.
#include "blockstream/block_reader.h"

#include <zlib.h>

#include "blockstream/block_codec.h"
#include "blockstream/block_format.h"
#include "blockstream/byte_totals.h"

namespace redtrace {

bool block_read(block_reader& reader)
{
    reader.produced = 0;

    // compressed length: a missing or partial field is the end of the stream
    unsigned char length_field[BLOCK_LENGTH_FIELD_SIZE];
    if (std::fread(length_field, sizeof length_field, 1, reader.file) != 1) {
        return false;
    }
    block_scratch.length = load_u64_le(length_field);
    if (block_scratch.length > BLOCK_COMPRESSED_MAX) {
        block_fail(BLOCK_FAIL_LENGTH);
    }

    // compressed data
    if (std::fread(block_scratch.data, 1, block_scratch.length, reader.file) != block_scratch.length) {
        block_fail(BLOCK_FAIL_TRUNCATED);
    }

    std::uint64_t produced = BLOCK_COMPRESSED_MAX;
    int status = block_uncompress(reader.data, &produced, block_scratch.data, block_scratch.length);
    if (status != Z_OK) {
        print_zlib_error(status);
        block_fail(BLOCK_FAIL_UNCOMPRESS);
    }
    reader.produced = produced;
    block_byte_totals.physical_bytes += block_scratch.length;
    block_byte_totals.logical_bytes += produced;
    return true;
}

}  // namespace redtrace
