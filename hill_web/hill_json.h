// A hill database's contents as JSON: the one shape shared by the service's API and redtrace-hill's --json.
#pragma once

#include <string>
#include <vector>

#include "hill/hill_store.h"
#include "hill/hill_views.h"

namespace redtrace {

// A score or per cent as the shortest decimal that reads back as the same double.
std::string hill_json_number(double value);

// {"hill":NAME,"settings":{...},"warriors":[{"rank":1,"id":ID,"name":NAME,"author":AUTHOR,"player":PLAYER,
// "score":SCORE,"age":AGE,"wins":PERCENT,"losses":PERCENT,"ties":PERCENT},...]}, "settings" only when given.
std::string hill_standings_json(const std::string& hill, const std::vector<hill_standing_row>& rows,
                                const hill_settings* settings = nullptr);

// {["hill":NAME,]"challenges":[{"id":ID,"name":NAME,"player":PLAYER,"status":STATUS,"seed":SEED,
// "opponents":[NAME,...],"left":[NAME,...],"messages":TEXT},...]}, "hill" when not empty.
std::string hill_history_json(const std::vector<hill_challenge_row>& rows, const std::string& hill = "");

// {"hills":[{"name":NAME,"settings":{...},"warriors":N,"queued":N},...]}
std::string hill_list_json(const std::vector<hill_summary>& hills);

// One warrior: its row, its results against the warriors on the hill, and "source",
// "load_file" and "profile" ({"own":[N,...],"elsewhere":N}, when it has one) only when `with_source`.
std::string hill_warrior_json(const std::string& hill, const hill_warrior_view& view, bool with_source);

// One challenge: its history row with its hill, times and place; once done, what it did to the
// hill ("warrior", "stays", "left") and its results against each opponent.
std::string hill_challenge_json(const hill_challenge_view& view);

// {"status":CODE,"message":TEXT}
std::string hill_error_json(int status, const std::string& message);

}  // namespace redtrace
