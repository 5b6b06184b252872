// The tuning run's checkpoint file: made whole under a temporary name, then appended line by line.
#include "programs/warrior_tune/checkpoint.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace redtrace {

namespace {

// Keeps a file of finished variants that survives a stopped run. checkpoint_open must succeed
// first: it stores the descriptor in the tune_checkpoint, and appending and removing do nothing
// while that is negative. write_all carries both the first contents and the later lines, going on
// after short writes and interrupted calls.
bool write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

tune_checkpoint::~tune_checkpoint()
{
    if (fd >= 0) {
        ::close(fd);
    }
}

std::string checkpoint_path(const std::string& csv)
{
    return csv + ".partial";
}

status checkpoint_open(tune_checkpoint& c, const std::string& path, std::string_view first, bool holds_variants)
{
    std::string name = path + ".tmpXXXXXX";
    // mkostemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        return status_error(error_code::output_files,
                            "cannot create the checkpoint beside " + path + ": " + std::strerror(errno));
    }
    name = buffer.data();
    // The bytes are synced before the rename, so the final name never stands for lines still
    // unwritten.
    const bool written = write_all(fd, first) && ::fsync(fd) == 0;
    // Saved at once, because close and unlink below may change errno.
    const int saved = errno;
    if (!written || ::rename(name.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : saved;
        ::close(fd);
        ::unlink(name.c_str());
        return status_error(error_code::output_files,
                            "cannot write the checkpoint " + path + ": " + std::strerror(error));
    }
    c.path = path;
    c.fd = fd;
    c.has_variants = holds_variants;
    return status_ok();
}

void checkpoint_append(tune_checkpoint& c, std::string_view lines)
{
    if (c.fd < 0 || c.broken || lines.empty()) {
        return;
    }
    c.broken = !write_all(c.fd, lines);
    c.has_variants = true;
}

void checkpoint_remove(tune_checkpoint& c)
{
    if (c.fd >= 0) {
        ::close(c.fd);
        // Makes a second removal, and the destructor, do nothing.
        c.fd = -1;
        ::unlink(c.path.c_str());
    }
}

}  // namespace redtrace
