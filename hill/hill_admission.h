// A submission admitted to the queue only within the hill's rate and the queue's limit, checked and queued in one
// transaction.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "hill/hill_database.h"

namespace redtrace {

struct hill_admission {
    enum class outcome { queued, over_rate, queue_full };
    outcome result = outcome::queued;
    std::int64_t challenge_id = 0;  // when queued
    std::int64_t place = 0;         // when queued: 1 for the next to be claimed of the whole queue
    std::int64_t retry_after = 0;   // when refused: seconds until a submission may pass
};

constexpr std::int64_t HILL_QUEUE_FULL_RETRY =
    60;  // seconds a refused submission is told to wait when the queue is full

// Queues a challenge as hill_submit does, unless `player` has submitted the hill's
// challenges_per_hour or more to `hill` in the last hour (over_rate, retry_after the seconds
// until the oldest of those is an hour old), or `queue_limit` challenges or more are queued in
// the database (queue_full). The check and the insert are one transaction, so submissions at
// once cannot pass a limit together.
status hill_admit(hill_db& db, const std::string& hill, const std::string& player, const std::string& file_name,
                  const std::string& source, std::int64_t queue_limit, hill_admission& admission);

}  // namespace redtrace
