// The standings and history of a hill as text for a person and as JSON.
#pragma once

#include <string>
#include <vector>

#include "hill/hill_store.h"

namespace redtrace {

std::string format_standings_text(const std::string& hill, const std::vector<hill_standing_row>& rows);
// {"hill":NAME,"warriors":[{"rank":1,"id":ID,"name":NAME,"author":AUTHOR,"player":PLAYER,"score":SCORE,"age":AGE},...]}
std::string format_standings_json(const std::string& hill, const std::vector<hill_standing_row>& rows);

std::string format_history_text(const std::vector<hill_challenge_row>& rows);
// {"challenges":[{"id":ID,"name":NAME,"player":PLAYER,"status":STATUS,"seed":SEED,"opponents":[NAME,...],
// "left":[NAME,...],"messages":TEXT},...]}
std::string format_history_json(const std::vector<hill_challenge_row>& rows);

// A score as the shortest decimal that reads back as the same double.
std::string format_score(double score);

}  // namespace redtrace
