// A challenge submitted over HTTP: the player by token, the limits, the queue; shared by the API and the submit page.
#pragma once

#include <cstdint>
#include <string>

#include "hill_web/hill_web_context.h"

namespace redtrace {

constexpr char HILL_SUBMITTED_FILE[] = "submission.red";  // the file name a submitted source is assembled as

struct hill_web_submission {
    int status = 0;  // 202 queued; 400, 401, 404, 429 or 500 refused
    std::string message;
    std::int64_t challenge_id = 0;  // 202
    std::int64_t place = 0;         // 202: place in the queue, 1 for the next
    std::int64_t retry_after = 0;   // 429: seconds
};

// Queues `source` as a challenge on `hill` from the player whose token is `token` (empty when
// none was given), within the hill's rate and the server's queue limit, and wakes the workers.
hill_web_submission hill_web_submit(const hill_web_context& context, const std::string& hill, const std::string& token,
                                    const std::string& source);

// The token of an "Authorization: Bearer TOKEN" header's value; `malformed` when the header is
// there but is not of that form. An empty header gives an empty token.
std::string hill_bearer_token(const std::string& header, bool& malformed);

}  // namespace redtrace
