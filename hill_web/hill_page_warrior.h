// The pages of one warrior and one challenge, and the form that submits a challenge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hill/hill_details.h"
#include "hill/hill_views.h"
#include "hill_web/hill_replays.h"

namespace redtrace {

// "/hills/HILL/warriors/ID": who wrote it, when it entered, its age, whether it is still on the
// hill, its results against every warrior on the hill; on an open hill its source and
// `listing_html` (write_listings_html's markup, or empty when it could not be made).
std::string format_warrior_page(const hill_settings& settings, const hill_warrior_view& warrior,
                                std::string_view listing_html);

// "/challenges/ID": its status; while queued or playing the page reloads itself every few
// seconds; when done its results against each opponent, the warrior it made and who left the
// hill (`leavers`, their ids in the order of the row's names); when failed the messages. On an
// open hill `replay` (null when not made) gives the lost rounds, each a link to its viewer page.
std::string format_challenge_page(const hill_challenge_view& challenge, const hill_settings& settings,
                                  const std::vector<std::int64_t>& leavers, const hill_challenge_replay* replay);

constexpr int HILL_CHALLENGE_REFRESH_SECONDS = 2;

// Whether a lost round of the hill has a viewer page: on an open hill whose rounds can be played
// again turn by turn (at most LARGEST_TRACED_CYCLES cycles).
bool hill_rounds_replayable(const hill_settings& settings);

// "/challenges/ID/rounds/OPPONENT/ROUND", the URL of a lost round's viewer page.
std::string round_url(std::int64_t challenge, std::int64_t opponent, std::uint32_t round);

// "/hills/HILL/submit": a form posting the token and the source to itself. `message` (when not
// empty) says why the last submission was refused, and `source` refills the text area; the token
// is never written back.
std::string format_submit_page(const hill_settings& settings, std::string_view message, std::string_view source);

}  // namespace redtrace
