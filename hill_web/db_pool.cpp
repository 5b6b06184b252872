// The pool of a server's database connections.
#include "hill_web/db_pool.h"

namespace redtrace {

hill_db_lease::~hill_db_lease()
{
    if (pool_ != nullptr && db_ != nullptr) {
        pool_->give_back(std::move(db_));
    }
}

status hill_db_pool::borrow(hill_db_lease& lease)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<hill_db> db = std::move(idle_.back());
            idle_.pop_back();
            lease = hill_db_lease(this, std::move(db));
            return status_ok();
        }
    }
    // Opened outside the lock: opening waits for the schema's writer, and others need not wait with it.
    auto db = std::make_unique<hill_db>();
    if (status opened = hill_open(path_, *db); !opened.ok()) {
        return opened;
    }
    lease = hill_db_lease(this, std::move(db));
    return status_ok();
}

void hill_db_pool::give_back(std::unique_ptr<hill_db> db)
{
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(db));
}

}  // namespace redtrace
