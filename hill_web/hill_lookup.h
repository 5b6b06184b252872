// A warrior or a challenge looked up for a request, with its hill's settings: one answer for an
// unknown hill, warrior or challenge, whichever handler asks.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "hill/hill_store.h"
#include "hill/hill_views.h"

namespace redtrace {

// Warrior `id` of hill `hill`. An unknown hill or warrior fails with hill_refused ("unknown warrior
// ID on hill 'NAME'" for the warrior), a failure of the store with its own code.
status find_hill_warrior(hill_db& db, const std::string& hill, std::int64_t id, hill_settings& settings,
                         hill_warrior_view& view);

// Challenge `id` and the settings of its hill. An unknown challenge fails with hill_refused
// ("unknown challenge ID"), a failure of the store with its own code.
status find_challenge(hill_db& db, std::int64_t id, hill_challenge_view& view, hill_settings& settings);

}  // namespace redtrace
