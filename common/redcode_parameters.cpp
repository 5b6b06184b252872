// Defaults and limits of the Redcode parameters, checked in one place.
#include "common/redcode_parameters.h"

#include <string>

#include "common/pspace.h"

namespace redtrace {

// A nonzero size is returned as given, even when negative or larger than the core, so a caller
// must still check its range.
std::int64_t effective_pspace_size(const redcode_parameters& p)
{
    if (p.pspace_size != 0) {
        return p.pspace_size;
    }
    // Tested before the cast to 32 bits, which could turn an oversized or negative core size into
    // a plausible one. Inside the limits, a core of 8000 gives 8000 / 16 = 500.
    if (p.core_size < 1 || p.core_size > LARGEST_CORE_SIZE) {
        return 1;
    }
    return default_pspace_size(static_cast<std::uint32_t>(p.core_size));
}

namespace {

// One limit: `value` must lie in low .. high, or be at least low. The wording is that of the
// tool the limit belongs to.
struct limit_check {
    // Selects the wording only, \"is not in\" for a battle and \"is outside\" for a source; the
    // limits themselves come from the caller.
    bool battle;

    status check(const char* what, std::int64_t value, std::int64_t low, std::int64_t high) const
    {
        return value >= low && value <= high ? status_ok() : fail(what, value, low, high);
    }

    // Separate from check so that check_battle can print a full range after testing only its lower
    // end.
    status fail(const char* what, std::int64_t value, std::int64_t low, std::int64_t high) const
    {
        const std::string range = std::to_string(low) + " .. " + std::to_string(high);
        return status_error(error_code::bad_parameters, std::string(what) + " " + std::to_string(value) +
                                                            (battle ? " is not in " : " is outside ") + range);
    }

    status at_least(const char* what, std::int64_t value, std::int64_t low) const
    {
        if (value >= low) {
            return status_ok();
        }
        return status_error(error_code::bad_parameters,
                            std::string(what) + " " + std::to_string(value) + " is below " + std::to_string(low));
    }
};

status check_source(const redcode_parameters& p)
{
    // Every status in the list is built before the loop looks at the first one, so the order of
    // the list decides which broken limit is reported. Core size stands ahead of P-space size
    // because it is that limit's upper bound: with core size 0 and P-space size 5 both fail, and
    // the core size is named.
    const limit_check limit{false};
    for (status s :
         {limit.check("core size", p.core_size, 1, LARGEST_CORE_SIZE),
          limit.at_least("max processes", p.max_processes, 1), limit.check("cycles", p.cycles, 1, LARGEST_CYCLES),
          limit.check("max length", p.max_length, 1, LARGEST_CORE_SIZE),
          limit.at_least("min distance", p.min_distance, 0),
          p.pspace_size == 0 ? status_ok() : limit.check("P-space size", p.pspace_size, 1, p.core_size),
          limit.at_least("rounds", p.rounds, 1), limit.at_least("warriors", p.warriors, 1)}) {
        if (!s.ok()) {
            return s;
        }
    }
    return status_ok();
}

status bad(const std::string& message)
{
    return status_error(error_code::bad_parameters, message);
}

// "1 cell", "50 cells".
std::string count(std::int64_t n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// "give --max-length 25 or less, or --core-size 200 or more": the changes that make two
// warriors of `max_length` instructions fit; a core size beyond the largest is left out.
std::string room_for_warriors(const redcode_parameters& p)
{
    // Two warriors need twice the max length. For a core of 50 and a max length of 30 the advice
    // is --max-length 25 or less, or --core-size 60 or more.
    const std::string core = std::to_string(p.max_length * 2);
    const bool larger_core = p.max_length * 2 <= LARGEST_CORE_SIZE;
    // A core of one cell halves to 0, and no max length of at least 1 fits that, so only a larger
    // core is suggested.
    if (p.core_size / 2 < 1) {
        return larger_core ? "give --core-size " + core + " or more" : "give --core-size 2 or more";
    }
    return "give --max-length " + std::to_string(p.core_size / 2) + " or less" +
           (larger_core ? ", or --core-size " + core + " or more" : "");
}

// Two warriors at least min distance apart, neither running into the other: max length <= min
// distance <= core size / 2. Each way to break it says what to change.
status check_room(const redcode_parameters& p)
{
    const std::string core = std::to_string(p.core_size);
    const std::string length = std::to_string(p.max_length);
    const std::string distance = std::to_string(p.min_distance);
    const std::string half = std::to_string(p.core_size / 2);
    // The tests run from the coarsest misfit to the finest, and each message relies on the ones
    // before it having passed. This one comes ahead of the half-core test so that a warrior too
    // long for the whole core gets its own wording.
    if (p.max_length > p.core_size) {
        return bad("a warrior of " + count(p.max_length, "instruction") + " does not fit in a core of " +
                   count(p.core_size, "cell") + ": " + room_for_warriors(p));
    }
    if (p.max_length > p.core_size / 2) {
        return bad("core size " + core + " has no room for two warriors of " + count(p.max_length, "instruction") +
                   ": " + room_for_warriors(p));
    }
    // Max length is at most half the core by now, so the suggested range is never empty: a core of
    // 8000 and a max length of 100 give 100 to 4000.
    if (p.min_distance < p.max_length) {
        return bad("min distance " + distance + " is less than the max length " + length +
                   ", so the warriors could overlap: give --min-distance from " + length + " to " + half +
                   ", or leave it out");
    }
    if (p.min_distance > p.core_size / 2) {
        return bad("core size " + core + " has no room for two warriors " + distance +
                   " cells apart: give --min-distance " + half + " or less");
    }
    return status_ok();
}

status check_pspace(const redcode_parameters& p)
{
    // Checks the size in effect, so a default chosen for the core passes through the same limits
    // as a given one.
    const std::int64_t size = effective_pspace_size(p);
    if (size > p.core_size) {
        return bad("P-space size " + std::to_string(size) + " is larger than the core size " +
                   std::to_string(p.core_size) + ": give --pspace-size " + std::to_string(p.core_size) +
                   " or less, or leave it out");
    }
    // The upper end has already been dealt with, so this can fail only for a size below 1, which
    // means a negative pspace_size.
    return limit_check{true}.check("P-space size", size, 1, p.core_size);
}

status check_battle(const redcode_parameters& p, bool traced)
{
    const limit_check limit{true};
    const std::int64_t max_cycles = traced ? LARGEST_TRACED_CYCLES : LARGEST_CYCLES;
    // In this order: the later limits are read against the earlier values.
    if (status s = limit.check("core size", p.core_size, 1, LARGEST_CORE_SIZE); !s.ok()) {
        return s;
    }
    // Comes before the range check of cycles so that too many traced cycles get the sentence
    // naming the option. The range check then catches only values below 1 in a traced battle:
    // cycles 0 reads \"is not in 1 .. 80000\".
    if (traced && p.cycles > LARGEST_TRACED_CYCLES) {
        const std::string most = std::to_string(LARGEST_TRACED_CYCLES);
        return status_error(error_code::bad_parameters, "cycles " + std::to_string(p.cycles) +
                                                            " cannot be traced, as a trace record holds at most " +
                                                            most + " codes: give --cycles " + most + " or less");
    }
    // As in check_source, all of these are evaluated before the first failure is returned, so
    // check_room and check_pspace run even when cycles or rounds are bad. Only the core size is
    // already known to be in range. Max length is tested just for its lower end, because
    // check_room explains one that is too large for the core.
    for (status s : {limit.check("cycles", p.cycles, 1, max_cycles),
                     limit.check("max processes", p.max_processes, 1, LARGEST_PLAYED_PROCESSES),
                     limit.check("rounds", p.rounds, 1, LARGEST_ROUNDS),
                     p.max_length >= 1 ? status_ok() : limit.fail("max length", p.max_length, 1, LARGEST_CORE_SIZE),
                     check_room(p), check_pspace(p)}) {
        if (!s.ok()) {
            return s;
        }
    }
    return status_ok();
}

}  // namespace

status check_parameters(const redcode_parameters& p, parameter_use use)
{
    // Both battle uses share check_battle, and the flag only tightens the limit on cycles.
    return use == parameter_use::source ? check_source(p) : check_battle(p, use == parameter_use::traced_battle);
}

}  // namespace redtrace
