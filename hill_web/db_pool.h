// Connections to one hill database shared by a server's threads: each request borrows one, no two threads at once.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/status.h"
#include "hill/hill_database.h"

namespace redtrace {

class hill_db_pool;

// A connection borrowed from a pool, given back when the lease ends.
class hill_db_lease {
public:
    hill_db_lease() = default;
    hill_db_lease(hill_db_pool* pool, std::unique_ptr<hill_db> db) : pool_(pool), db_(std::move(db)) {}
    hill_db_lease(hill_db_lease&&) = default;
    hill_db_lease& operator=(hill_db_lease&&) = default;
    ~hill_db_lease();
    hill_db& operator*() const { return *db_; }

private:
    hill_db_pool* pool_ = nullptr;
    std::unique_ptr<hill_db> db_;
};

class hill_db_pool {
public:
    explicit hill_db_pool(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // An idle connection, or a new one when every connection is in use.
    status borrow(hill_db_lease& lease);
    void give_back(std::unique_ptr<hill_db> db);

private:
    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<hill_db>> idle_;
};

}  // namespace redtrace
