// A command's output files under unpredictable temporary names, committed or discarded together.
#include "programs/run_output/output_set.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace redtrace {

namespace {

// Tries before giving up on finding an unused random name.
constexpr int NAME_ATTEMPTS = 100;

status failure(const output_entry& e, const std::string& reason)
{
    return status_error(error_code::output_files, "cannot write " + e.label + e.name + ": " + reason);
}

status stopped(const output_entry& e)
{
    return failure(e, "the run was stopped");
}

std::string random_part(const output_set& set)
{
    if (set.name_part != nullptr) {
        return set.name_part();
    }
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    std::string part(6, ' ');
    for (char& c : part) {
        c = LETTERS[pick(source)];
    }
    return part;
}

// Creates BASE followed by a random part, exclusively and without following a link planted at the
// name, and gives its name in `path`. Returns the open descriptor, or -1 with errno set.
int create_unique(const output_set& set, const std::string& base, std::string& path)
{
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        path = base + random_part(set);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) {
                path.clear();
            }
            return fd;
        }
    }
    path.clear();
    errno = EEXIST;
    return -1;
}

// Opens a FIFO or device for writing, or connects to a local socket, which open() cannot do.
// Returns the descriptor, or -1 with errno set.
int open_direct(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    path.copy(address.sun_path, path.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        ::close(fd);
        errno = error;
        fd = -1;
    }
    return fd;
}

// The file a replaced entry renames over, spelt one way: its folder without links, and its name.
std::string place_key(const std::string& path)
{
    std::filesystem::path p(path);
    std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    return ((ec ? folder : resolved) / p.filename()).lexically_normal().string();
}

// Two entries that would be renamed over one file: the later one would silently replace the other.
status check_distinct(const output_set& set)
{
    std::vector<std::string> keys;
    for (const output_entry& e : set.entries) {
        keys.push_back(e.place.kind == output_kind::replaced ? place_key(e.place.path) : std::string());
        for (std::size_t k = 0; k + 1 < keys.size(); ++k) {
            if (!keys.back().empty() && keys[k] == keys.back()) {
                return failure(e, "it is also written as " + set.entries[k].name);
            }
        }
    }
    return status_ok();
}

bool write_all(int fd, std::span<const unsigned char> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

bool is_direct(const output_entry& e)
{
    return e.place.kind != output_kind::replaced;
}

// Writes entry k's waiting bytes and then `more`, and empties the waiting bytes. A replaced
// entry's temporary file is open only for this call.
status append_pending(output_set& set, std::size_t k, std::span<const unsigned char> more)
{
    output_entry& e = set.entries[k];
    std::vector<unsigned char> waiting;
    waiting.swap(e.pending);  // also gives the memory back: most entries wait long for more
    set.pending_bytes -= waiting.size();
    if (waiting.empty() && more.empty()) {
        return status_ok();
    }
    if (is_direct(e)) {
        return write_all(e.fd, waiting) && write_all(e.fd, more) ? status_ok() : failure(e, std::strerror(errno));
    }
    int fd = ::open(e.temporary_path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return failure(e, std::strerror(errno));
    }
    bool written = write_all(fd, waiting) && write_all(fd, more);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    return written ? status_ok() : failure(e, std::strerror(error));
}

status append_all_pending(output_set& set)
{
    for (std::size_t k = 0; k < set.entries.size(); ++k) {
        status appended = append_pending(set, k, {});
        if (!appended.ok()) {
            return appended;
        }
    }
    return status_ok();
}

// Closes what the set opened: standard output stays open for the command.
status close_direct(output_entry& e)
{
    int fd = e.fd;
    e.fd = -1;
    if (fd < 0 || e.place.kind == output_kind::standard_output) {
        return status_ok();
    }
    return ::close(fd) == 0 ? status_ok() : failure(e, std::strerror(errno));
}

void discard_locked(output_set& set)
{
    if (set.finished) {
        return;
    }
    set.finished = true;
    for (output_entry& e : set.entries) {
        close_direct(e);
        if (!e.temporary_path.empty()) {
            ::unlink(e.temporary_path.c_str());
        }
        e.pending.clear();
    }
    set.pending_bytes = 0;
}

}  // namespace

std::size_t output_set_add(output_set& set, const std::string& name, output_rules rules, const std::string& label,
                           std::string_view first)
{
    std::lock_guard guard(set.lock);
    output_entry& e = set.entries.emplace_back();
    e.name = name;
    e.label = label;
    e.rules = rules;
    e.pending.assign(first.begin(), first.end());
    set.pending_bytes += first.size();
    return set.entries.size() - 1;
}

status output_set_open(output_set& set)
{
    {
        std::lock_guard guard(set.lock);
        if (set.finished || set.opened) {
            return set.entries.empty() ? status_ok() : stopped(set.entries.front());
        }
        for (output_entry& e : set.entries) {
            if (std::string reason = find_output_place(e.name, e.rules, e.place); !reason.empty()) {
                set.finished = true;
                return failure(e, reason);
            }
        }
        if (status distinct = check_distinct(set); !distinct.ok()) {
            set.finished = true;
            return distinct;
        }
        for (output_entry& e : set.entries) {
            if (e.place.kind == output_kind::standard_output) {
                e.fd = STDOUT_FILENO;
            }
            if (e.place.kind != output_kind::replaced) {
                continue;
            }
            int fd = create_unique(set, e.place.path + ".tmp", e.temporary_path);
            if (fd < 0 || ::close(fd) != 0) {
                status failed = failure(e, std::strerror(errno));
                discard_locked(set);
                return failed;
            }
        }
    }
    // A FIFO's open waits for a reader: the lock is free meanwhile, so an interrupt still cleans up.
    for (output_entry& e : set.entries) {
        if (e.place.kind != output_kind::direct) {
            continue;
        }
        int fd = open_direct(e.place.path);
        int error = errno;
        std::lock_guard guard(set.lock);
        if (set.finished || fd < 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            status failed = set.finished ? stopped(e) : failure(e, std::strerror(error));
            discard_locked(set);
            return failed;
        }
        e.fd = fd;
    }
    std::lock_guard guard(set.lock);
    set.opened = true;
    return status_ok();
}

status output_set_write(output_set& set, std::size_t k, std::span<const unsigned char> bytes)
{
    std::lock_guard guard(set.lock);
    output_entry& e = set.entries[k];
    if (set.finished || !set.opened) {
        return stopped(e);
    }
    if (e.pending.size() + bytes.size() > set.pending_per_file_limit) {
        return append_pending(set, k, bytes);
    }
    e.pending.insert(e.pending.end(), bytes.begin(), bytes.end());
    set.pending_bytes += bytes.size();
    return set.pending_bytes > set.pending_total_limit ? append_all_pending(set) : status_ok();
}

status output_set_write(output_set& set, std::size_t k, std::string_view text)
{
    return output_set_write(set, k, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

status output_set_commit(output_set& set)
{
    std::lock_guard guard(set.lock);
    if (set.finished || !set.opened) {
        return set.entries.empty() ? status_ok() : stopped(set.entries.front());
    }
    status result = append_all_pending(set);
    for (output_entry& e : set.entries) {
        if (status closed = close_direct(e); result.ok() && !closed.ok()) {
            result = closed;
        }
    }
    if (!result.ok()) {
        discard_locked(set);
        return result;
    }

    // A previous file is kept under its backup name until all new files are in place. A hard
    // link leaves the final name holding the old file meanwhile; a file system without links
    // gets the file moved instead, and its final name is empty until the new file comes.
    enum class backup { none, linked, moved };
    const std::size_t n = set.entries.size();
    std::vector<backup> backups(n, backup::none);
    for (std::size_t k = 0; k < n && result.ok(); ++k) {
        output_entry& e = set.entries[k];
        struct stat st {};
        if (is_direct(e) || ::lstat(e.place.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;  // nothing to keep; a folder put there since the start fails the rename below
        }
        for (int attempt = 0; attempt < NAME_ATTEMPTS && backups[k] == backup::none; ++attempt) {
            e.backup_path = e.place.path + ".old" + random_part(set);
            if (::link(e.place.path.c_str(), e.backup_path.c_str()) == 0) {
                backups[k] = backup::linked;
            } else if (errno != EEXIST && std::rename(e.place.path.c_str(), e.backup_path.c_str()) == 0) {
                backups[k] = backup::moved;
            } else if (errno != EEXIST) {
                result = failure(e, std::strerror(errno));
                break;
            }
        }
        if (result.ok() && backups[k] == backup::none) {
            result = failure(e, std::strerror(EEXIST));
        }
    }
    std::size_t renamed = 0;
    for (; result.ok() && renamed < n; ++renamed) {
        const output_entry& e = set.entries[renamed];
        if (!is_direct(e) && std::rename(e.temporary_path.c_str(), e.place.path.c_str()) != 0) {
            result = failure(e, std::strerror(errno));
            break;
        }
    }

    for (std::size_t k = 0; k < n; ++k) {
        const output_entry& e = set.entries[k];
        if (is_direct(e)) {
            continue;
        }
        const char* final_path = e.place.path.c_str();
        const char* kept = e.backup_path.c_str();
        if (result.ok()) {
            if (backups[k] != backup::none) {
                ::unlink(kept);
            }
            continue;
        }
        if (backups[k] == backup::moved || (backups[k] == backup::linked && k < renamed)) {
            std::rename(kept, final_path);
        } else if (backups[k] == backup::linked) {
            ::unlink(kept);
        } else if (k < renamed) {
            ::unlink(final_path);
        }
        if (k >= renamed) {
            ::unlink(e.temporary_path.c_str());
        }
    }
    // Whatever happened, no temporary file is left to remove.
    set.finished = true;
    return result;
}

void output_set_discard(output_set& set)
{
    std::lock_guard guard(set.lock);
    discard_locked(set);
}

}  // namespace redtrace
