// In-memory standard output and standard error for the fuzz targets.
#include "fuzz/captured_output.h"

#include <cstdio>
#include <cstdlib>

namespace redtrace::fuzz {

namespace {

// One memory stream standing in for a stdio stream variable until release().
class memory_stream {
public:
    explicit memory_stream(std::FILE*& slot) : slot_(slot), saved_(slot)
    {
        stream_ = open_memstream(&buffer_, &size_);
        if (stream_ == nullptr) {
            std::perror("open_memstream");
            std::abort();
        }
        slot_ = stream_;
    }
    memory_stream(const memory_stream&) = delete;
    memory_stream& operator=(const memory_stream&) = delete;
    ~memory_stream() { release(); }

    // Puts the real stream back and returns what was written in between.
    std::string release()
    {
        std::string text;
        if (stream_ != nullptr) {
            slot_ = saved_;
            std::fclose(stream_);
            stream_ = nullptr;
            text.assign(buffer_, size_);
            std::free(buffer_);
            buffer_ = nullptr;
        }
        return text;
    }

private:
    std::FILE*& slot_;
    std::FILE* saved_;
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace

captured_output capture_output(const std::function<void()>& body)
{
    // glibc's stdout and stderr are plain variables that every stdio call reads afresh.
    memory_stream out(stdout);
    memory_stream err(stderr);
    body();
    return captured_output{out.release(), err.release()};
}

void fuzz_finding(const char* what, const captured_output& output)
{
    std::fprintf(stderr,
                 "fuzz finding: %s\n--- standard output (%zu bytes)\n%s\n--- standard error (%zu bytes)\n%s\n---\n",
                 what, output.out.size(), output.out.c_str(), output.err.size(), output.err.c_str());
    std::abort();
}

}  // namespace redtrace::fuzz
