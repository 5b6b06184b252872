// Submissions within the hill's rate and the queue's limit.
#include "hill/hill_admission.h"

#include <algorithm>

#include "hill/hill_store.h"
#include "hill/sqlite_statement.h"

namespace redtrace {

// Takes the hourly count, the queue count, the insert by hill_submit and the new challenge's place
// in one transaction, and commits only once the challenge is in. Both refusals return an ok status
// with the reason in `admission`, and leave before anything is written. The outcome starts as
// queued, so a caller must look at the status before reading it.
status hill_admit(hill_db& db, const std::string& hill, const std::string& player, const std::string& file_name,
                  const std::string& source, std::int64_t queue_limit, hill_admission& admission)
{
    admission = hill_admission{};
    std::int64_t hill_id = 0;
    hill_settings settings;
    if (status st = hill_find(db, hill, hill_id, settings); !st.ok()) {
        return st;
    }
    sqlite_transaction transaction(db.get());
    if (status st = transaction.begin(); !st.ok()) {
        return st;
    }
    if (settings.challenges_per_hour > 0) {
        // The second column is the seconds until the oldest counted submission is an hour old: one
        // made 50 minutes ago gives 3600 - 3000 = 600. Times compare correctly as text because the
        // format is fixed in width with the largest unit first.
        sqlite_statement recent(
            db.get(),
            "SELECT count(*), coalesce(CAST(strftime('%s', min(c.submitted)) AS INTEGER) + 3600 - "
            "CAST(strftime('%s', 'now') AS INTEGER), 0) FROM challenges c JOIN players p ON p.id = c.player_id "
            "WHERE c.hill_id = ? AND p.name = ? AND c.submitted > strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-1 hour')");
        recent.bind(1, hill_id).bind(2, player);
        if (!recent.row()) {
            return recent.result();
        }
        if (recent.integer(0) >= settings.challenges_per_hour) {
            admission.result = hill_admission::outcome::over_rate;
            admission.retry_after = std::max<std::int64_t>(recent.integer(1), 1);
            return status_ok();
        }
    }
    sqlite_statement queued(db.get(), "SELECT count(*) FROM challenges WHERE status = 'queued'");
    if (!queued.row()) {
        return queued.result();
    }
    if (queued.integer(0) >= queue_limit) {
        admission.result = hill_admission::outcome::queue_full;
        admission.retry_after = HILL_QUEUE_FULL_RETRY;
        return status_ok();
    }
    if (status st = hill_submit(db, hill, player, file_name, source, admission.challenge_id); !st.ok()) {
        return st;
    }
    // The new challenge counts itself, so it gets place 1 when nothing else is queued.
    sqlite_statement place(db.get(), "SELECT count(*) FROM challenges WHERE status = 'queued' AND id <= ?");
    place.bind(1, admission.challenge_id);
    if (!place.row()) {
        return place.result();
    }
    admission.place = place.integer(0);
    return transaction.commit();
}

}  // namespace redtrace
