// The process-wide byte totals.
#include "blockstream/byte_totals.h"

namespace redtrace {

// Holds the counters that block_read and block_emit_result raise after each successful block;
// access takes no lock.
byte_totals block_byte_totals = {0, 0};

void reset_byte_totals()
{
    block_byte_totals = {0, 0};
}

std::uint64_t get_physical_bytes()
{
    return block_byte_totals.physical_bytes;
}

std::uint64_t get_logical_bytes()
{
    return block_byte_totals.logical_bytes;
}

}  // namespace redtrace
