// Warriors from Redcode source through the assembler, or from load files through the loader.
#include "programs/trace_battle/load.h"

#include <cstdio>

#include "assembler/assemble.h"
#include "loader/warrior.h"

namespace redtrace {

namespace {

// Fills one battle_warrior from a file by one of two routes: the loader for a load file, the
// assembler for Redcode source. Both copy code, start and pin into the same fields, so the check
// against the core size and maximum length at the end serves either. Assembly errors return before
// that check and leave the warrior untouched.
void load_with_loader(const std::string& path, const battle_parameters& p, battle_warrior& w)
{
    warrior loaded{};
    load_warrior_file(path.c_str(), &loaded, static_cast<std::int32_t>(p.core_size));
    // Only the first `length` entries of the loader's array belong to the warrior.
    w.code.assign(loaded.code.begin(), loaded.code.begin() + loaded.length);
    w.start = loaded.start;
    w.has_pin = loaded.has_pin != 0;
    w.pin = loaded.pin;
}

status assemble_for_battle(const std::string& path, const battle_parameters& p, std::size_t warrior_count,
                           battle_warrior& w)
{
    assembly_parameters source_parameters;
    source_parameters.core_size = p.core_size;
    source_parameters.max_processes = p.max_processes;
    source_parameters.cycles = p.cycles;
    source_parameters.max_length = p.max_length;
    source_parameters.min_distance = p.min_distance;
    source_parameters.pspace_size = p.pspace_size;
    source_parameters.rounds = p.rounds;
    source_parameters.warriors = static_cast<std::int64_t>(warrior_count);
    assembly_result result = assemble_file(path.c_str(), source_parameters);
    // Warnings are printed before the result is tested, so they appear even when assembly fails.
    for (const std::string& line : result.warnings) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    if (!result.ok) {
        std::string lines;
        for (const std::string& line : result.errors) {
            // The break goes between lines, not after the last: errors "a" and "b" become "a", a
            // line break, "b".
            lines += lines.empty() ? line : "\n" + line;
        }
        return status_error(LOAD_ASSEMBLY_FAILED, lines);
    }
    w.code = std::move(result.warrior.code);
    w.start = result.warrior.start;
    w.has_pin = result.warrior.has_pin;
    w.pin = result.warrior.pin;
    return status_ok();
}

}  // namespace

status load_battle_warrior(const std::string& path, const battle_parameters& p, std::size_t warrior_count,
                           bool load_file, battle_warrior& w)
{
    if (load_file) {
        load_with_loader(path, p, w);
    } else if (status assembled = assemble_for_battle(path, p, warrior_count, w); !assembled.ok()) {
        return assembled;
    }
    return check_battle_warrior(w, p.core_size, p.max_length);
}

}  // namespace redtrace
