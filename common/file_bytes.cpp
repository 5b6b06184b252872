// Reading a named file once, whole and bounded.
#include "common/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace redtrace {

namespace {

// Loads a file into memory under a byte cap, checking the opened descriptor rather than the path,
// so that the file checked is the file read. The size is tested before reading, and
// read_descriptor tests it again on the bytes that arrive. A failure on a named file leaves the
// caller's string empty.
std::string size_text(std::uint64_t bytes)
{
    // Only whole multiples of a MiB are shortened: 16777216 gives "16 MiB", 1048577 gives "1048577
    // bytes".
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0) {
        return std::to_string(bytes >> 20) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

status too_large(const file_read_rules& rules)
{
    return status_error(error_code::load_cannot_open, "larger than " + size_text(rules.max_bytes));
}

// Appends what `fd` holds up to the cap: a failure past it or on a read error.
status read_descriptor(int fd, const file_read_rules& rules, std::string& bytes)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal arrived before any data was read; nothing is lost by trying again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return status_error(error_code::load_read, std::strerror(errno));
        }
        if (got == 0) {
            return status_ok();
        }
        // Tested before appending, so the string never grows past the cap. Content of exactly
        // max_bytes is accepted, since the next read returns 0.
        if (bytes.size() + static_cast<std::uint64_t>(got) > rules.max_bytes) {
            return too_large(rules);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

status read_file_bytes(const std::string& path, const file_read_rules& rules, std::string& bytes)
{
    bytes.clear();
    // Standard input skips the file type check, so a pipe or terminal works here; the cap still
    // holds inside the read loop.
    if (rules.dash_is_stdin && path == "-") {
        return read_descriptor(STDIN_FILENO, rules, bytes);
    }
    // O_NONBLOCK: opening a FIFO never waits for a writer; it is refused below like a device.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (rules.follow_links ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // Under O_NOFOLLOW, ELOOP means the path's last part is a link. When links are followed it
        // means a chain of links too long to resolve, so the system's own text is given.
        return status_error(error_code::load_cannot_open, errno == ELOOP && !rules.follow_links
                                                              ? std::string(rules.link_refused)
                                                              : std::strerror(errno));
    }
    struct stat st {};
    status result;
    if (::fstat(fd, &st) != 0) {
        result = status_error(error_code::load_read, std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = status_error(error_code::load_cannot_open,
                              S_ISDIR(st.st_mode) ? "a directory, not a regular file" : "not a regular file");
    } else if (static_cast<std::uint64_t>(st.st_size) > rules.max_bytes) {
        result = too_large(rules);
    } else {
        // Saves regrowing the string; the size is already known to be within the cap, and the loop
        // does not depend on it if the file changes meanwhile.
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        result = read_descriptor(fd, rules, bytes);
    }
    ::close(fd);
    if (!result.ok()) {
        bytes.clear();
    }
    return result;
}

}  // namespace redtrace
