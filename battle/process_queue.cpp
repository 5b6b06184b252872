// Growth and reset of the process ring.
#include "battle/process_queue.h"

namespace redtrace {

// Sets up and enlarges the ring, keeping its capacity a power of two so `mask` can wrap indexes.
void process_queue_clear(process_queue& q)
{
    if (q.slots.empty()) {
        q.slots.resize(16);
        q.mask = 15;
    }
    q.head = 0;
    q.count = 0;
}

void process_queue_grow(process_queue& q)
{
    std::vector<std::uint16_t> bigger(q.slots.size() * 2);
    // Unwraps from `head`: with 16 slots and head 14, slots 14, 15, 0 become 0, 1, 2.
    for (std::uint32_t i = 0; i < q.count; ++i) {
        bigger[i] = q.slots[(q.head + i) & q.mask];
    }
    q.slots.swap(bigger);
    q.head = 0;
    q.mask = static_cast<std::uint32_t>(q.slots.size() - 1);
}

}  // namespace redtrace
