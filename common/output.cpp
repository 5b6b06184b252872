// Checked standard output.
#include "common/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace redtrace {

bool finish_standard_output(const char* program)
{
    errno = 0;
    // The flush covers only what is still buffered; ferror also remembers earlier failed writes,
    // whose errno is gone, hence the EIO fallback below.
    bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (ok) {
        return true;
    }
    int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: error writing standard output: %s\n", program, std::strerror(error));
    return false;
}

}  // namespace redtrace
