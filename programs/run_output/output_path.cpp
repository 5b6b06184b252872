// The path rules of outputs: "-", links followed to their final target, devices written in place.
#include "programs/run_output/output_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace redtrace {

namespace {

// As many links as the system follows in one lookup.
constexpr int MOST_LINKS = 40;

std::string read_link(const std::string& path, int& error)
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            error = errno;
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string find_output_place(const std::string& name, output_rules rules, output_place& place)
{
    if (rules == output_rules::single_file && name == "-") {
        place = {output_kind::standard_output, name};
        return {};
    }
    if (rules == output_rules::single_file) {
        // What the name leads to, links followed by the system: a link whose text is no path
        // (a process's descriptor seen through /proc) still opens the pipe or terminal it names.
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (S_ISDIR(st.st_mode)) {
                return std::strerror(EISDIR);
            }
            place = {output_kind::direct, name};
            return {};
        }
    }
    std::string path = name;
    for (int links = 0; links <= MOST_LINKS; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                return std::strerror(errno);
            }
            // A new name, or a link to a name that does not exist yet: the file is made there,
            // as a shell's redirection would make it.
            place = {output_kind::replaced, path};
            return {};
        }
        if (S_ISREG(st.st_mode)) {
            place = {output_kind::replaced, path};
            return {};
        }
        if (rules == output_rules::run_file) {
            return "not a regular file";
        }
        if (S_ISDIR(st.st_mode)) {
            return std::strerror(EISDIR);
        }
        if (!S_ISLNK(st.st_mode)) {
            place = {output_kind::direct, path};
            return {};
        }
        int error = 0;
        std::filesystem::path target = read_link(path, error);
        if (error != 0) {
            return std::strerror(error);
        }
        path = target.is_absolute() ? target.string() : (std::filesystem::path(path).parent_path() / target).string();
    }
    return std::strerror(ELOOP);
}

bool same_output_file(const std::string& x, const std::string& y)
{
    std::error_code ec;
    const std::filesystem::path px = std::filesystem::weakly_canonical(x, ec);
    if (ec) {
        return false;
    }
    const std::filesystem::path py = std::filesystem::weakly_canonical(y, ec);
    return !ec && px == py;
}

}  // namespace redtrace
