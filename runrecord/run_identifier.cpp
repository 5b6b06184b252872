// The run's identifier and the digests of warrior files.
#include "runrecord/run_record.h"

#include "common/file_bytes.h"
#include "common/sha256.h"

namespace redtrace {

std::string run_identifier(const run_record& record)
{
    const battle_parameters& p = record.parameters;
    std::string text = "redtrace battle run 1\n";
    auto line = [&](const char* name, auto value) {
        text += name;
        text += '=';
        text += std::to_string(value);
        text += '\n';
    };
    line("rounds", p.rounds);
    line("core_size", p.core_size);
    line("cycles", p.cycles);
    line("max_processes", p.max_processes);
    line("max_length", p.max_length);
    line("min_distance", p.min_distance);
    line("pspace_size", p.pspace_size);
    line("seed", p.seed);
    text += p.fixed_position ? "position=" + std::to_string(p.position) + "\n" : "position=random\n";
    // Only runs under a position rule add a line, so other runs keep their identifiers.
    if (p.positions != position_rule::random) {
        text += std::string("positions=") + position_rule_name(p.positions) + "\n";
    }
    text += record.load_file ? "mode=load_file\n" : "mode=source\n";
    // Only benchmark runs add a line, so round-robin runs keep the identifiers they always had.
    if (record.challengers != 0) {
        line("challengers", record.challengers);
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
