// The pages of the hills as a whole: the list of hills, a hill's standings and its history.
#pragma once

#include <string>
#include <vector>

#include "hill/hill_details.h"
#include "hill/hill_store.h"
#include "hill/hill_views.h"

namespace redtrace {

// "/": each hill with its size, rounds, warriors on it, challenges waiting, open or not.
std::string format_hills_page(const std::vector<hill_summary>& hills);

// "/hills/HILL": the settings, the standings (rank, warrior, author, player, score, wins, losses
// and ties as shares of its rounds against the others, age) and the score matrix as a heat map,
// rows and columns in rank order.
std::string format_standings_page(const hill_board& board);

// "/hills/HILL/history": every challenge, those played in the order they were played.
std::string format_history_page(const hill_settings& settings, const std::vector<hill_challenge_row>& rows);

// The navigation of a hill's pages: standings, history, submit.
void put_hill_navigation(std::string& out, const std::string& hill);

}  // namespace redtrace
