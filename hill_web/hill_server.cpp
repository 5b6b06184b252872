// The server's threads: the HTTP listener and its request threads, the access log, the JSON
// errors, and the workers that claim, play and commit queued challenges.
#include "hill_web/hill_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/json_writer.h"
#include "common/terminal_text.h"
#include "hill/hill_queue.h"
#include "hill_web/hill_api.h"
#include "hill_web/hill_pages.h"

namespace redtrace {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr std::chrono::milliseconds WORKER_IDLE_WAIT{500};  // between looks at the queue when nothing is woken
constexpr std::chrono::seconds WORKER_ERROR_WAIT{2};        // after the database refused a claim or commit

// What each error status means when the handler did not say more.
std::string reason(int code)
{
    switch (code) {
    case 400: return "the request could not be read";
    case 401: return "a token is needed";
    case 404: return "no such page";
    case 405: return "that method does not go with this path";
    case 413:
        // The library's own bound on a URL-encoded form is 8 KiB.
        return "the request's body is larger than 64 KiB (8 KiB for an application/x-www-form-urlencoded "
               "body: send a source as text/plain)";
    case 414: return "the request's target is too long";
    case 429: return "too many requests";
    default: return "the request could not be served";
    }
}

}  // namespace

struct hill_server::parts {
    hill_server_options options;
    hill_db_pool pool;
    hill_web_context context;
    httplib::Server http;
    int port = 0;
    int listening = -1;  // the listening socket
    std::thread listener;
    std::vector<std::thread> workers;

    std::mutex mutex;  // guards what follows
    std::condition_variable wake;
    bool stopping = false;
    bool woken = false;
    std::map<std::thread::id, clock_type::time_point> started;  // the request each request thread serves

    explicit parts(hill_server_options given) : options(std::move(given)), pool(options.database) {}

    void log(const std::string& line) const
    {
        if (options.log) {
            options.log(line);
        }
    }

    void wake_workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            woken = true;
        }
        wake.notify_all();
    }

    void note_start()
    {
        std::lock_guard<std::mutex> lock(mutex);
        started[std::this_thread::get_id()] = clock_type::now();
    }

    // Milliseconds since this thread's request began, 0 when it was refused before routing.
    double take_elapsed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = started.find(std::this_thread::get_id());
        if (found == started.end()) {
            return 0.0;
        }
        const std::chrono::duration<double, std::milli> elapsed = clock_type::now() - found->second;
        started.erase(found);
        return elapsed.count();
    }

    // Waits until woken, stopped or `wait` has passed; true when stopping.
    bool rest(clock_type::duration wait)
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, wait, [this] { return stopping || woken; });
        woken = false;
        return stopping;
    }

    bool stop_requested()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stopping;
    }

    void work(unsigned number);
    bool play_one(hill_db& db, bool& played);
    void configure_http();
};

bool hill_server::parts::play_one(hill_db& db, bool& played)
{
    claimed_challenge challenge;
    status st = hill_claim(db, hill_this_worker(), played, challenge);
    if (!st.ok() || !played) {
        if (!st.ok()) {
            log("worker: " + printable(st.message));
        }
        return st.ok();
    }
    played_challenge outcome;
    if (status play = hill_play(challenge, 1, outcome); !play.ok()) {
        // A challenge that cannot be played at all fails rather than return to the queue for ever.
        outcome = played_challenge{};
        outcome.failed = true;
        outcome.messages = play.message + "\n";
    }
    std::function<void()> hook = options.before_commit ? options.before_commit(challenge.id) : std::function<void()>{};
    st = hill_commit(db, challenge, outcome, hook);
    // A database busy past its wait is tried again: the server lives on, so a claim left to the
    // end of the process would hold the hill's queue for as long. A refused commit (the claim was
    // lost) and a stop end the tries; a stop leaves the claim to return to the queue.
    while (st.code == error_code::hill_database) {
        log("worker: challenge " + std::to_string(challenge.id) + ": " + printable(st.message));
        if (rest(WORKER_ERROR_WAIT)) {
            return false;
        }
        st = hill_commit(db, challenge, outcome, hook);
    }
    if (!st.ok()) {
        log("worker: challenge " + std::to_string(challenge.id) + ": " + printable(st.message));
        return false;
    }
    log("challenge " + std::to_string(challenge.id) + " on " + printable(challenge.hill.name) + ": " +
        (outcome.failed ? "failed" : "done"));
    return true;
}

void hill_server::parts::work(unsigned number)
{
    hill_db db;
    while (!stop_requested()) {
        if (db.get() == nullptr) {
            if (status opened = hill_open(options.database, db); !opened.ok()) {
                log("worker " + std::to_string(number) + ": " + printable(opened.message));
                db = hill_db{};
                if (rest(WORKER_ERROR_WAIT)) {
                    return;
                }
                continue;
            }
        }
        bool played = false;
        if (!play_one(db, played)) {
            if (rest(WORKER_ERROR_WAIT)) {
                return;
            }
        } else if (!played && rest(WORKER_IDLE_WAIT)) {
            return;
        }
    }
}

void hill_server::parts::configure_http()
{
    http.new_task_queue = [] { return new httplib::ThreadPool(HILL_REQUEST_THREADS); };
    http.set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    http.set_payload_max_length(HILL_LARGEST_BODY);
    http.set_keep_alive_timeout(2);
    http.set_read_timeout(5);
    http.set_write_timeout(5);
    http.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        note_start();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Every error the handlers did not describe themselves (unknown path, a request that could not
    // be read, a body too large) gets the same JSON shape as theirs.
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            hill_api_error(res, res.status, reason(res.status));
        }
        // After a request that could not be read whole, what follows on the connection is not
        // known to start a request.
        if (res.status == 400 || res.status == 413 || res.status == 414) {
            res.set_header("Connection", "close");
        }
    });
    http.set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        log("request failed inside its handler");
        hill_api_error(res, 500, "the request could not be served");
    });
    // The path and never the query or the headers: a token travels only in a header or a body.
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        char milliseconds[32];
        std::snprintf(milliseconds, sizeof milliseconds, "%.1f", take_elapsed());
        log(printable(req.method.empty() ? "-" : req.method) + " " + printable(req.path.empty() ? "-" : req.path) +
            " " + std::to_string(res.status) + " " + milliseconds + " ms");
    });
    hill_add_api_routes(http, context);
    hill_add_page_routes(http, context);
}

hill_server::hill_server(hill_server_options options) : parts_(std::make_unique<parts>(std::move(options))) {}

hill_server::~hill_server()
{
    stop();
}

status hill_server::start()
{
    parts& p = *parts_;
    // The schema brought up to date once, before any thread opens the database.
    hill_db first;
    if (status opened = hill_open(p.options.database, first); !opened.ok()) {
        return opened;
    }
    p.pool.give_back(std::make_unique<hill_db>(std::move(first)));
    p.context.pool = &p.pool;
    p.context.queue_limit = p.options.queue_limit;
    p.context.wake_workers = [&p] { p.wake_workers(); };
    p.configure_http();
    p.port = p.options.port == 0 ? p.http.bind_to_any_port(p.options.host)
                                 : (p.http.bind_to_port(p.options.host, p.options.port) ? p.options.port : -1);
    if (p.port < 0) {
        return status_error(error_code::hill_refused,
                            "cannot listen on " + p.options.host + ":" + std::to_string(p.options.port));
    }
    // The library listens with a backlog of 5, too few for a burst of clients connecting at once:
    // those beyond wait a second for their connection to be tried again. Listening again sets it.
    if (p.listening >= 0) {
        ::listen(p.listening, SOMAXCONN);
    }
    p.listener = std::thread([&p] { p.http.listen_after_bind(); });
    for (unsigned k = 0; k < p.options.workers; ++k) {
        p.workers.emplace_back([&p, k] { p.work(k + 1); });
    }
    return status_ok();
}

int hill_server::port() const
{
    return parts_->port;
}

void hill_server::stop()
{
    parts& p = *parts_;
    if (p.listener.joinable()) {
        p.http.stop();
        p.listener.join();
    }
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.stopping = true;
    }
    p.wake.notify_all();
    for (std::thread& worker : p.workers) {
        worker.join();
    }
    p.workers.clear();
}

}  // namespace redtrace
