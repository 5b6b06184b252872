// trace-replay's page file: written whole under a temporary name, then renamed over the path.
#include "programs/trace_replay/write_file_replacing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace redtrace {

status write_file_replacing(const std::string& path, const std::string& text)
{
    // The temporary name is unique to this process; messages name the file asked for.
    const std::string temporary = path + ".tmp" + std::to_string(static_cast<long>(getpid()));
    auto failure = [&](int error) {
        std::remove(temporary.c_str());
        return status_error(error_code::output_files, "cannot write " + path + ": " + std::strerror(error));
    };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(temporary.c_str(), "wb"), std::fclose);
    if (!file) {
        return status_error(error_code::output_files, "cannot write " + path + ": " + std::strerror(errno));
    }
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size() || std::fflush(file.get()) != 0) {
        return failure(errno);
    }
    if (std::fclose(file.release()) != 0) {
        return failure(errno);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        return failure(errno);
    }
    return status_ok();
}

}  // namespace redtrace
