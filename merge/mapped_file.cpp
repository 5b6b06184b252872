// Read-only file mappings.
#include "merge/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace redtrace {

// Maps whole regular files read-only and ties each mapping to the lifetime of one object. map_file
// empties its output first and fills it only after mmap has succeeded, so a failure leaves it
// empty. A null address means that nothing is held; both moves leave their source in that state,
// so its destructor unmaps nothing.
mapped_file::mapped_file(mapped_file&& other) noexcept
    : address(std::exchange(other.address, nullptr)), size(std::exchange(other.size, 0))
{}

mapped_file& mapped_file::operator=(mapped_file&& other) noexcept
{
    // Without this test a self-move would unmap the bytes and keep their address.
    if (this != &other) {
        if (address != nullptr) {
            ::munmap(address, size);
        }
        address = std::exchange(other.address, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

mapped_file::~mapped_file()
{
    if (address != nullptr) {
        ::munmap(address, size);
    }
}

status map_file(const std::string& path, mapped_file& out)
{
    out = mapped_file{};
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return status_error(error_code::merge_read, "cannot read " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    // fstat succeeds on a directory and sets no errno, so a zero left here tells "not a regular
    // file" from a failed call.
    errno = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = errno;
        ::close(fd);
        return status_error(error_code::merge_read,
                            "cannot read " + path + ": " + (error != 0 ? std::strerror(error) : "not a regular file"));
    }
    // mmap refuses a length of zero, so an empty file skips it and succeeds with a null address.
    if (st.st_size > 0) {
        void* address = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            // Saved before close, which may change errno.
            int error = errno;
            ::close(fd);
            return status_error(error_code::merge_read, "cannot read " + path + ": " + std::strerror(error));
        }
        // The bytes are read once, front to back.
        ::madvise(address, static_cast<std::size_t>(st.st_size), MADV_SEQUENTIAL);
        out.address = address;
        out.size = static_cast<std::size_t>(st.st_size);
    }
    ::close(fd);
    return status_ok();
}

}  // namespace redtrace
