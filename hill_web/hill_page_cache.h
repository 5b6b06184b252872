// The pages a hill server makes on demand and keeps: files in a folder beside the database.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "common/status.h"

namespace redtrace {

constexpr std::size_t HILL_CACHE_LARGEST_FILE = 256u << 20;  // bytes of one kept page, at most

// The folder of database `database`: its path with ".pages" added.
std::string hill_page_cache_folder(const std::string& database);

class hill_page_cache {
public:
    explicit hill_page_cache(std::string folder) : folder_(std::move(folder)) {}

    // The bytes kept under `name` (letters, digits, '.', '-' only); false when there are none, or
    // the entry is not a regular file or too large.
    bool find(const std::string& name, std::string& bytes) const;

    // Keeps `bytes` under `name`: written to a new temporary file in the folder (made when
    // missing) and renamed over the name, so that a reader finds the whole page or none.
    status keep(const std::string& name, const std::string& bytes) const;

    // Held while a page is made: making one at a time bounds the work requests can start.
    std::mutex& making() { return making_; }

private:
    std::string folder_;
    std::mutex making_;
    mutable std::atomic<unsigned> serial_{0};  // tells this server's temporary files apart
};

}  // namespace redtrace
