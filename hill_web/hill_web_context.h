// What the handlers of a hill server share: its database, its limits and the wake-up of its workers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hill_web/db_pool.h"

namespace redtrace {

constexpr std::int64_t HILL_DEFAULT_QUEUE_LIMIT = 1000;  // challenges queued in the database at most

struct hill_web_context {
    hill_db_pool* pool = nullptr;  // the database; its path is pool->path()
    // Challenges queued (not yet playing) in the whole database above which a submission is
    // answered 429.
    std::int64_t queue_limit = HILL_DEFAULT_QUEUE_LIMIT;
    std::function<void()> wake_workers;  // called once a challenge is queued
};

}  // namespace redtrace
