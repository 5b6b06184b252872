// The standings and history of a hill as text for a person (their JSON is hill_web/hill_json.h's).
#pragma once

#include <string>
#include <vector>

#include "hill/hill_store.h"

namespace redtrace {

std::string format_standings_text(const std::string& hill, const std::vector<hill_standing_row>& rows);

std::string format_history_text(const std::vector<hill_challenge_row>& rows);

}  // namespace redtrace
