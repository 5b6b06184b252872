// Submissions through the web: who submits, whether the hill takes it now, and its place in the queue.
#include "hill_web/hill_submission.h"

#include <cctype>

#include "hill/hill_admission.h"
#include "hill/hill_store.h"

namespace redtrace {

namespace {

// The ids and retry_after stay 0; the 429 answers set retry_after themselves.
hill_web_submission refused(int code, std::string message)
{
    hill_web_submission s;
    s.status = code;
    s.message = std::move(message);
    return s;
}

}  // namespace

// Takes the scheme in any case and drops spaces around the token: "BEARER  abc " gives "abc".
// Another scheme, no token or a space inside it sets `malformed` and returns an empty string, so
// only the flag tells a bad header from an absent one.
std::string hill_bearer_token(const std::string& header, bool& malformed)
{
    malformed = false;
    if (header.empty()) {
        return {};
    }
    constexpr char SCHEME[] = "bearer ";
    constexpr std::size_t SCHEME_SIZE = sizeof SCHEME - 1;
    // Strictly longer than "bearer ", so at least one character follows the scheme and the loop
    // below stays within the header.
    bool scheme = header.size() > SCHEME_SIZE;
    for (std::size_t k = 0; scheme && k < SCHEME_SIZE; ++k) {
        scheme = std::tolower(static_cast<unsigned char>(header[k])) == SCHEME[k];
    }
    std::size_t start = SCHEME_SIZE;
    while (scheme && start < header.size() && header[start] == ' ') {
        ++start;
    }
    std::string token = scheme ? header.substr(start) : std::string();
    while (!token.empty() && token.back() == ' ') {
        token.pop_back();
    }
    malformed = token.empty() || token.find(' ') != std::string::npos;
    return malformed ? std::string() : token;
}

// The checks run in a fixed order, token, hill, source, then limits, and the first to fail decides
// the answer: an unknown token gets 401 even when the hill does not exist either.
hill_web_submission hill_web_submit(const hill_web_context& context, const std::string& hill, const std::string& token,
                                    const std::string& source)
{
    if (token.empty()) {
        return refused(401, "a challenge needs a player's token: Authorization: Bearer TOKEN");
    }
    hill_db_lease lease;
    if (status st = context.pool->borrow(lease); !st.ok()) {
        return refused(500, st.message);
    }
    std::string player;
    if (status st = hill_player_by_token(*lease, token, player); !st.ok()) {
        // hill_refused means a different thing at each step, so it maps to 401 here, 404 for the
        // hill and 400 at admission; any other error is a 500.
        return st.code == error_code::hill_refused ? refused(401, "unknown token") : refused(500, st.message);
    }
    std::int64_t hill_id = 0;
    hill_settings settings;
    if (status st = hill_find(*lease, hill, hill_id, settings); !st.ok()) {
        return refused(st.code == error_code::hill_refused ? 404 : 500, st.message);
    }
    if (source.empty()) {
        return refused(400, "the challenge's source is empty: send the warrior's Redcode as the body");
    }
    hill_admission admission;
    if (status st = hill_admit(*lease, hill, player, HILL_SUBMITTED_FILE, source, context.queue_limit, admission);
        !st.ok()) {
        return refused(st.code == error_code::hill_refused ? 400 : 500, st.message);
    }
    // Being over a limit is an outcome of a successful admission call, not an error status, so it
    // is tested apart from `st`.
    if (admission.result == hill_admission::outcome::over_rate) {
        hill_web_submission s =
            refused(429, "player '" + player + "' has sent the " + std::to_string(settings.challenges_per_hour) +
                             " challenges an hour hill '" + hill + "' takes");
        s.retry_after = admission.retry_after;
        return s;
    }
    if (admission.result == hill_admission::outcome::queue_full) {
        hill_web_submission s =
            refused(429, "the queue is full: " + std::to_string(context.queue_limit) + " challenges wait to be played");
        s.retry_after = admission.retry_after;
        return s;
    }
    // Comes after admission so that a woken worker finds the challenge queued. The test is needed
    // because calling an empty std::function throws.
    if (context.wake_workers) {
        context.wake_workers();
    }
    hill_web_submission s;
    s.status = 202;
    s.message = "queued";
    s.challenge_id = admission.challenge_id;
    s.place = admission.place;
    return s;
}

}  // namespace redtrace
