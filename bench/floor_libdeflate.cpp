// floor-libdeflate: the least a trace reader must do, inflating with libdeflate.
#include <libdeflate.h>

#include "bench/floor_walk.h"

namespace {

// Plugs libdeflate into the shared walk as three callbacks: floor_main has each thread allocate
// one decompressor, reuse it from block to block and free it when no files are left.
void* open_libdeflate()
{
    return libdeflate_alloc_decompressor();
}

// Passing out_length lets a block shorter than out_capacity succeed; with a null pointer
// libdeflate would demand an exact fit.
bool inflate_libdeflate(void* state, const unsigned char* in, std::size_t in_length, unsigned char* out,
                        std::size_t out_capacity, std::size_t* out_length)
{
    return libdeflate_zlib_decompress(static_cast<libdeflate_decompressor*>(state), in, in_length, out, out_capacity,
                                      out_length) == LIBDEFLATE_SUCCESS;
}

void close_libdeflate(void* state)
{
    libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(state));
}

}  // namespace

int main(int argc, char** argv)
{
    return redtrace::bench::floor_main(argc, argv,
                                       {"floor-libdeflate", open_libdeflate, inflate_libdeflate, close_libdeflate});
}
