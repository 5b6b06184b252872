// Kept pages as files: read without following links, written under a temporary name and renamed.
#include "hill_web/hill_page_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace redtrace {

namespace {

// Stores and fetches pages by name, one file each in a single folder. Both directions check the
// name first: with no slash and no leading dot allowed, a name like ../x cannot leave the folder
// or reach a .tmp- file still being written. A failed find is a plain miss without a reason, while
// keep returns a status. Neither takes the making() lock, which is left to the caller.
bool plain_name(const std::string& name)
{
    if (name.empty() || name[0] == '.') {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) {
            return false;
        }
    }
    return true;
}

// Reads errno, so it has to be called before close or unlink, which may change it.
status failed(const std::string& path, const char* what)
{
    return status_error(error_code::output_files, path + ": " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string hill_page_cache_folder(const std::string& database)
{
    return database + ".pages";
}

bool hill_page_cache::find(const std::string& name, std::string& bytes) const
{
    bytes.clear();
    if (!plain_name(name)) {
        return false;
    }
    // Without O_NONBLOCK, opening a named pipe would wait for a writer. The checks below use the
    // open descriptor, so they describe the very file that is read.
    const int fd = ::open((folder_ + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat about {};
    // The size is tested before the buffer is resized, so an oversized file costs no memory. An
    // empty file passes and counts as a kept page.
    bool whole = fstat(fd, &about) == 0 && S_ISREG(about.st_mode) &&
                 static_cast<std::size_t>(about.st_size) <= HILL_CACHE_LARGEST_FILE;
    if (whole) {
        bytes.resize(static_cast<std::size_t>(about.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended before the size measured above, so the page is not whole.
            if (n <= 0) {
                whole = false;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    if (!whole) {
        bytes.clear();
    }
    return whole;
}

status hill_page_cache::keep(const std::string& name, const std::string& bytes) const
{
    if (!plain_name(name)) {
        return status_error(error_code::output_files, "not a page's name: " + name);
    }
    // EEXIST is the usual case once a page has been kept, but it is also what a file or link of
    // that name gives, hence the lstat below.
    if (::mkdir(folder_.c_str(), 0755) != 0 && errno != EEXIST) {
        return failed(folder_, "cannot make the folder");
    }
    struct stat about {};
    if (::lstat(folder_.c_str(), &about) != 0 || !S_ISDIR(about.st_mode)) {
        return status_error(error_code::output_files, folder_ + ": not a folder");
    }
    // The process id and the serial tell apart writers in different processes and threads.
    const std::string temporary = folder_ + "/.tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial_);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return failed(temporary, "cannot make");
    }
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The status is made first, while errno still belongs to the write.
            const status st = failed(temporary, "cannot write");
            ::close(fd);
            ::unlink(temporary.c_str());
            return st;
        }
        put += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so the rename waits for its result.
    if (::close(fd) != 0) {
        const status st = failed(temporary, "cannot write");
        ::unlink(temporary.c_str());
        return st;
    }
    const std::string final_name = folder_ + "/" + name;
    // Both names are in one folder, so the rename replaces an older page in a single step.
    if (std::rename(temporary.c_str(), final_name.c_str()) != 0) {
        const status st = failed(final_name, "cannot rename");
        ::unlink(temporary.c_str());
        return st;
    }
    return status_ok();
}

}  // namespace redtrace
