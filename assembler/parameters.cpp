// The battle parameters a warrior's source can read: defaults and limits.
#include "assembler/parameters.h"

#include "common/pspace.h"

namespace redtrace {

// A `pspace_size` of 0 asks for the default derived from the core size; any other value comes back
// as it is, unchecked.
std::int64_t effective_pspace_size(const assembly_parameters& parameters)
{
    if (parameters.pspace_size != 0) {
        return parameters.pspace_size;
    }
    // A core size outside its limits fails check_parameters; it only needs a bounded answer here.
    if (parameters.core_size < 1 || parameters.core_size > LARGEST_CORE_SIZE) {
        return 1;
    }
    return default_pspace_size(static_cast<std::uint32_t>(parameters.core_size));
}

namespace {

std::string outside(const char* what, std::int64_t value, std::int64_t low, std::int64_t high)
{
    return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + " .. " +
           std::to_string(high);
}

std::string below(const char* what, std::int64_t value, std::int64_t low)
{
    return std::string(what) + " " + std::to_string(value) + " is below " + std::to_string(low);
}

}  // namespace

// Returns the message of the first limit that fails, or an empty string when all hold. The core
// size goes first because the P-space limit below is measured against it.
std::string check_parameters(const assembly_parameters& p)
{
    if (p.core_size < 1 || p.core_size > LARGEST_CORE_SIZE) {
        return outside("core size", p.core_size, 1, LARGEST_CORE_SIZE);
    }
    if (p.max_processes < 1) {
        return below("max processes", p.max_processes, 1);
    }
    if (p.cycles < 1 || p.cycles > LARGEST_CYCLES) {
        return outside("cycles", p.cycles, 1, LARGEST_CYCLES);
    }
    if (p.max_length < 1 || p.max_length > LARGEST_CORE_SIZE) {
        return outside("max length", p.max_length, 1, LARGEST_CORE_SIZE);
    }
    // A distance of 0 is accepted, and there is no upper limit.
    if (p.min_distance < 0) {
        return below("min distance", p.min_distance, 0);
    }
    // 0 passes, as it selects the default size. With a core size of 8000, a size of 9000 gives
    // "P-space size 9000 is outside 1 .. 8000".
    if (p.pspace_size != 0 && (p.pspace_size < 1 || p.pspace_size > p.core_size)) {
        return outside("P-space size", p.pspace_size, 1, p.core_size);
    }
    if (p.rounds < 1) {
        return below("rounds", p.rounds, 1);
    }
    if (p.warriors < 1) {
        return below("warriors", p.warriors, 1);
    }
    return {};
}

}  // namespace redtrace
