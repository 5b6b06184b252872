// The P-space size players expect for a core, when none is given.
#pragma once

#include <cstdint>

namespace redtrace {

// core_size / 16 when 16 divides it, otherwise core_size / d for the smallest divisor d of
// core_size above 16, and 1 when there is none. `core_size` is 1 .. 65536.
constexpr std::uint32_t default_pspace_size(std::uint32_t core_size)
{
    if (core_size % 16 == 0) {
        return core_size / 16;
    }
    for (std::uint32_t d = 17; d < core_size; ++d) {
        if (core_size % d == 0) {
            return core_size / d;
        }
    }
    return 1;
}

}  // namespace redtrace
