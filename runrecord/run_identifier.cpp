// The run's identifier and the digests of warrior files.
#include "runrecord/run_record.h"

#include "common/file_bytes.h"
#include "common/sha256.h"

namespace redtrace {

std::string run_identifier(const run_record& record)
{
    const battle_parameters& p = record.parameters;
    std::string text = "redtrace battle run 1\n";
    append_parameter_identity(p, text);
    text += record.load_file ? "mode=load_file\n" : "mode=source\n";
    // Only benchmark runs add a line, so round-robin runs keep the identifiers they always had.
    if (record.challengers != 0) {
        text += "challengers=" + std::to_string(record.challengers) + "\n";
    }
    for (const run_warrior& w : record.warriors) {
        text += "warrior=" + w.sha256 + "\n";
    }
    return sha256_hex(text);
}

status file_sha256(const std::string& path, std::string& hex)
{
    std::string bytes;
    if (status read = read_file_bytes(path, file_read_rules{}, bytes); !read.ok()) {
        return status_error(error_code::load_read, "cannot read " + path + ": " + read.message);
    }
    hex = sha256_hex(bytes);
    return status_ok();
}

}  // namespace redtrace
