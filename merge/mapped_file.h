// A whole file mapped read-only into memory, for reading large files without copying them first.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "common/status.h"

namespace redtrace {

// Unmaps on destruction; movable, not copyable. An empty file has an empty span.
struct mapped_file {
    void* address = nullptr;
    std::size_t size = 0;

    mapped_file() = default;
    mapped_file(mapped_file&& other) noexcept;
    mapped_file& operator=(mapped_file&& other) noexcept;
    mapped_file(const mapped_file&) = delete;
    mapped_file& operator=(const mapped_file&) = delete;
    ~mapped_file();

    std::span<const unsigned char> bytes() const { return {static_cast<const unsigned char*>(address), size}; }
};

// Maps the regular file at `path`; error_code::merge_read when it cannot be opened or mapped.
status map_file(const std::string& path, mapped_file& out);

}  // namespace redtrace
