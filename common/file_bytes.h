// A file a user or a record names, read whole into memory once: regular files only, up to a cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/status.h"

namespace redtrace {

// The largest warrior file read (source or load file). A warrior holds at most a few hundred
// instructions; this leaves room for any comments and keeps a crafted or endless file small.
inline constexpr std::uint64_t WARRIOR_FILE_MAX_BYTES = std::uint64_t{16} << 20;

struct file_read_rules {
    std::uint64_t max_bytes = WARRIOR_FILE_MAX_BYTES;
    bool follow_links = true;                           // false: a symbolic link is refused (O_NOFOLLOW)
    std::string_view link_refused = "a symbolic link";  // the reason given for a refused link
    bool dash_is_stdin = false;                         // exactly "-" reads standard input, up to max_bytes
};

// Reads the file at `path` into `bytes` with one open and one pass: the descriptor is checked to
// be a regular file (a FIFO, device, directory or socket is refused without waiting on it) and
// reading stops with a failure past max_bytes, also when the file grows while it is read. On
// failure returns error_code::load_cannot_open (cannot open it, not a regular file, a link,
// larger than the cap) or load_read (a read error), the message only the reason ("not a regular
// file", "larger than 16 MiB", "No such file or directory") for the caller to place.
status read_file_bytes(const std::string& path, const file_read_rules& rules, std::string& bytes);

}  // namespace redtrace
