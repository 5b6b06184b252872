// A hill server: the HTTP routes of one database's hills and the workers that play its queued challenges.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/status.h"
#include "hill_web/hill_web_context.h"

namespace redtrace {

constexpr int HILL_DEFAULT_PORT = 8080;
constexpr std::size_t HILL_LARGEST_BODY = 64 * 1024;  // bytes of a request's body
constexpr unsigned HILL_REQUEST_THREADS = 8;          // requests served at once

struct hill_server_options {
    std::string database;
    std::string host = "127.0.0.1";
    int port = HILL_DEFAULT_PORT;  // 0 for a free port chosen by the system
    unsigned workers = 1;          // threads playing queued challenges (0: none, the queue is left to others)
    std::int64_t queue_limit = HILL_DEFAULT_QUEUE_LIMIT;
    // Takes each line of the access log and of the workers, without its newline, from any thread.
    std::function<void(const std::string&)> log;
    // Called with a challenge's id before its commit; what it returns runs just before COMMIT.
    std::function<std::function<void()>(std::int64_t)> before_commit;
};

class hill_server {
public:
    explicit hill_server(hill_server_options options);
    ~hill_server();
    hill_server(const hill_server&) = delete;
    hill_server& operator=(const hill_server&) = delete;

    // Opens the database, binds the address and starts serving and playing. Fails when the
    // database cannot be used or the address cannot be bound.
    status start();
    // The port bound (the one chosen when asked for 0).
    int port() const;
    // Stops accepting; returns once the requests being served are answered and each challenge
    // being played is committed.
    void stop();

private:
    struct parts;
    std::unique_ptr<parts> parts_;
};

}  // namespace redtrace
