// Reads of the hill's tables shared by the store and the queue (internal).
#pragma once

#include <cstdint>
#include <vector>

#include "common/status.h"
#include "hill/hill_rules.h"
#include "hill/hill_store.h"

struct sqlite3;

namespace redtrace {

// The warriors on hill `hill_id` (id order) and every pairing played on the hill.
status hill_read_members(sqlite3* db, std::int64_t hill_id, std::vector<hill_member>& members,
                         std::vector<hill_pairing>& pairings);

// The settings of hill `hill_id`.
status hill_read_settings(sqlite3* db, std::int64_t hill_id, hill_settings& s);

// 32 bytes from the system's random source (getrandom).
status hill_random_bytes(unsigned char* out, std::size_t size);

}  // namespace redtrace
