// One-shot zlib calls for single blocks, and the block stream's fatal error.
#include "blockstream/block_codec.h"

#include <cstdio>

#include <zlib.h>

#include "blockstream/block_format.h"
#include "common/fatal.h"

namespace redtrace {

compressed_scratch block_scratch;

int block_uncompress(unsigned char* dest, std::uint64_t* dest_length, const unsigned char* source,
                     std::uint64_t source_length)
{
    uLongf length = static_cast<uLongf>(*dest_length);
    int status = uncompress(dest, &length, source, static_cast<uLong>(source_length));
    *dest_length = status == Z_OK ? length : 0;
    return status;
}

void print_zlib_error(int status)
{
    std::fprintf(stderr, "Z_ERROR: %s\n", zError(status));
}

void print_block_failure(const char* code)
{
    std::fprintf(stderr, "\ncompress ERROR: %s\n", code);
}

void block_fail(const char* code)
{
    print_block_failure(code);
    fatal_exit(1);
}

}  // namespace redtrace
