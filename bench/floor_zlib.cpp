// floor-zlib: the least a trace reader must do, inflating with zlib's one-shot uncompress().
#include <zlib.h>

#include "bench/floor_walk.h"

namespace {

void* open_zlib()
{
    static int no_state;
    return &no_state;
}

bool inflate_zlib(void*, const unsigned char* in, std::size_t in_length, unsigned char* out, std::size_t out_capacity,
                  std::size_t* out_length)
{
    uLongf length = static_cast<uLongf>(out_capacity);
    if (uncompress(out, &length, in, static_cast<uLong>(in_length)) != Z_OK) {
        return false;
    }
    *out_length = length;
    return true;
}

void close_zlib(void*) {}

}  // namespace

int main(int argc, char** argv)
{
    return redtrace::bench::floor_main(argc, argv, {"floor-zlib", open_zlib, inflate_zlib, close_zlib});
}
