// One-shot zlib calls for single blocks, and the block stream's fatal error.
#include "blockstream/block_codec.h"

#include <cstdio>
#include <memory>
#include <new>

#include <libdeflate.h>
#include <zlib.h>

#include "blockstream/block_format.h"
#include "common/fatal.h"

namespace redtrace {

compressed_scratch block_scratch;

struct block_inflater {
    libdeflate_decompressor* decompressor;
};

block_inflater* block_inflater_new()
{
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (decompressor == nullptr) {
        return nullptr;
    }
    return new (std::nothrow) block_inflater{decompressor};
}

void block_inflater_free(block_inflater* inflater)
{
    if (inflater != nullptr) {
        libdeflate_free_decompressor(inflater->decompressor);
        delete inflater;
    }
}

block_inflater* block_thread_inflater()
{
    thread_local block_inflater_ptr inflater(block_inflater_new());
    return inflater.get();
}

int block_uncompress(unsigned char* dest, std::uint64_t* dest_length, const unsigned char* source,
                     std::uint64_t source_length)
{
    return block_uncompress(block_thread_inflater(), dest, dest_length, source, source_length);
}

// libdeflate inflates several times faster than zlib, but zlib stays the reference: a block
// that libdeflate does not accept whole is decompressed again by uncompress(), whose verdict and
// error code stand. libdeflate accepts only what zlib accepts, trailing bytes after the stream
// included, and then produces the same bytes.
int block_uncompress(block_inflater* inflater, unsigned char* dest, std::uint64_t* dest_length,
                     const unsigned char* source, std::uint64_t source_length)
{
    if (inflater != nullptr) {
        std::size_t produced = 0;
        if (libdeflate_zlib_decompress(inflater->decompressor, source, source_length, dest, *dest_length, &produced) ==
            LIBDEFLATE_SUCCESS) {
            *dest_length = produced;
            return Z_OK;
        }
    }
    return block_uncompress_zlib(dest, dest_length, source, source_length);
}

int block_uncompress_zlib(unsigned char* dest, std::uint64_t* dest_length, const unsigned char* source,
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
