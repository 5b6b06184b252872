// A warrior's processes: a first-in first-out ring of program counters that grows on demand.
#pragma once

#include <cstdint>
#include <vector>

namespace redtrace {

// The ring's capacity is a power of two; it only grows (in SPL), so a queue reused from round
// to round allocates nothing once it has reached its largest size. Program counters fit 16 bits
// because the core has at most 65536 cells.
struct process_queue {
    std::vector<std::uint16_t> slots;
    std::uint32_t head = 0;
    std::uint32_t count = 0;
    std::uint32_t mask = 0;  // slots.size() - 1
};

// Empties the queue and gives it at least one slot.
void process_queue_clear(process_queue& q);
// Doubles the capacity, keeping the processes in order.
void process_queue_grow(process_queue& q);

inline std::uint32_t process_queue_pop(process_queue& q)
{
    std::uint32_t pc = q.slots[q.head];
    q.head = (q.head + 1) & q.mask;
    --q.count;
    return pc;
}

// Needs a free slot: count below capacity (one pop before it leaves one).
inline void process_queue_push(process_queue& q, std::uint32_t pc)
{
    q.slots[(q.head + q.count) & q.mask] = static_cast<std::uint16_t>(pc);
    ++q.count;
}

// Makes room for one more process, then pushes it.
inline void process_queue_push_growing(process_queue& q, std::uint32_t pc)
{
    if (q.count > q.mask) {
        process_queue_grow(q);
    }
    process_queue_push(q, pc);
}

}  // namespace redtrace
