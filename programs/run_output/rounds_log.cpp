// The rounds log: CSV lines gathered per pairing and appended to a temporary file.
#include "programs/run_output/rounds_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace redtrace {

namespace {

constexpr std::size_t FLUSH_BYTES = std::size_t{1} << 20;

status log_failure(const rounds_log_file& log, int error)
{
    return status_error(error_code::output_files,
                        "cannot write rounds log " + log.final_path + ": " + std::strerror(error));
}

status flush_pending(rounds_log_file& log)
{
    std::size_t done = 0;
    while (done < log.pending.size()) {
        ssize_t written = ::write(log.fd, log.pending.data() + done, log.pending.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return log_failure(log, errno);
        }
        done += static_cast<std::size_t>(written);
    }
    log.pending.clear();
    return status_ok();
}

status discarded_failure(const rounds_log_file& log)
{
    return status_error(error_code::output_files, "cannot write rounds log " + log.final_path + ": run stopped");
}

}  // namespace

status rounds_log_open(rounds_log_file& log, const std::string& path)
{
    std::lock_guard guard(log.lock);
    log.final_path = path;
    log.temporary_path = path + ".tmp" + std::to_string(::getpid());
    log.fd = ::open(log.temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (log.fd < 0) {
        return log_failure(log, errno);
    }
    log.pending = ROUNDS_LOG_HEADER;
    return status_ok();
}

status rounds_log_write(rounds_log_file& log, std::uint64_t pairing, const pairing_result& r,
                        std::span<const round_record> rounds)
{
    std::lock_guard guard(log.lock);
    if (log.discarded) {
        return discarded_failure(log);
    }
    format_round_lines(pairing, r, rounds, log.pending);
    return log.pending.size() >= FLUSH_BYTES ? flush_pending(log) : status_ok();
}

status rounds_log_write_lines(rounds_log_file& log, std::string_view lines)
{
    std::lock_guard guard(log.lock);
    if (log.discarded) {
        return discarded_failure(log);
    }
    log.pending.append(lines);
    return log.pending.size() >= FLUSH_BYTES ? flush_pending(log) : status_ok();
}

status rounds_log_finish(rounds_log_file& log)
{
    std::lock_guard guard(log.lock);
    if (log.discarded) {
        return discarded_failure(log);
    }
    status flushed = flush_pending(log);
    int fd = log.fd;
    log.fd = -1;
    if (::close(fd) != 0 && flushed.ok()) {
        return log_failure(log, errno);
    }
    return flushed;
}

status rounds_log_commit(rounds_log_file& log)
{
    std::lock_guard guard(log.lock);
    if (log.discarded) {
        return discarded_failure(log);
    }
    if (std::rename(log.temporary_path.c_str(), log.final_path.c_str()) != 0) {
        return log_failure(log, errno);
    }
    log.committed = true;
    return status_ok();
}

void rounds_log_discard(rounds_log_file& log)
{
    std::lock_guard guard(log.lock);
    if (log.discarded || log.committed || log.temporary_path.empty()) {
        log.discarded = true;
        return;
    }
    log.discarded = true;
    if (log.fd >= 0) {
        ::close(log.fd);
        log.fd = -1;
    }
    ::unlink(log.temporary_path.c_str());
}

}  // namespace redtrace
