// Looking up a request's warrior or challenge with its hill's settings.
#include "hill_web/hill_lookup.h"

namespace redtrace {

// Reads a warrior or challenge together with its hill's settings, and turns the store's found flag
// into a hill_refused status, so a caller checks one status for both a missing row and a failed
// read.
status find_hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, hill_settings& settings,
                         hill_warrior_view& view)
{
    std::int64_t hill_id = 0;
    bool found = false;
    status st = hill_find(db, hill, hill_id, settings);
    if (st.ok()) {
        st = hill_warrior(db, hill, id, found, view);
    }
    if (st.ok() && !found) {
        return status_error(error_code::hill_refused,
                            "unknown warrior " + std::to_string(id) + " on hill '" + hill + "'");
    }
    return st;
}

status find_challenge(hill_db& db, std::int64_t id, hill_challenge_view& view, hill_settings& settings)
{
    bool found = false;
    status st = hill_challenge_detail(db, id, found, view);
    if (st.ok() && !found) {
        return status_error(error_code::hill_refused, "unknown challenge " + std::to_string(id));
    }
    std::int64_t hill_id = 0;
    // The settings come second because only the challenge's row names its hill. An earlier failure
    // is returned unchanged.
    return st.ok() ? hill_find(db, view.hill, hill_id, settings) : st;
}

}  // namespace redtrace
