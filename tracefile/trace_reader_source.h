// What a trace reader holds of its open file: the buffered input and the block inflater.
#pragma once

#include <vector>

#include "blockstream/block_codec.h"
#include "blockstream/byte_input.h"
#include "tracefile/trace_reader.h"

namespace redtrace {

struct trace_reader_source {
    byte_input input;
    block_inflater_ptr inflater;
    std::vector<unsigned char> input_buffer;
};

}  // namespace redtrace
