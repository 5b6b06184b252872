// The tournament parameters: the Redcode limits, then the fixed position.
#include "common/battle_parameters.h"

#include <string>

namespace redtrace {

status check_battle_parameters(const battle_parameters& p, bool traced)
{
    status checked = check_parameters(p, traced ? parameter_use::traced_battle : parameter_use::battle);
    if (!checked.ok()) {
        return checked;
    }
    const std::int64_t low = p.min_distance;
    const std::int64_t high = p.core_size - p.min_distance;
    if (p.fixed_position && (p.position < low || p.position > high)) {
        return status_error(error_code::bad_parameters, "position " + std::to_string(p.position) +
                                                            " puts the warriors closer than the min distance " +
                                                            std::to_string(low) + ": give --position from " +
                                                            std::to_string(low) + " to " + std::to_string(high));
    }
    return status_ok();
}

}  // namespace redtrace
