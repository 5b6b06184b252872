// Warriors from Redcode source through the assembler, or from load files through the loader.
#include "programs/battle_setup/load.h"

#include <cstdint>
#include <filesystem>

#include "assembler/assemble.h"
#include "battle/battle_warrior.h"
#include "loader/warrior.h"
#include "programs/support/command_line.h"

namespace redtrace {

namespace {

status load_with_loader(const std::string& path, const battle_parameters& p, redcode_warrior& w)
{
    warrior loaded{};
    status st = load_warrior_file_result(path.c_str(), &loaded, static_cast<std::int32_t>(p.core_size));
    if (st.ok()) {
        w = to_redcode_warrior(loaded);
    }
    return st;
}

status assemble_for_battle(const std::string& path, const battle_parameters& p, redcode_warrior& w)
{
    // Every round is one warrior against one, however many warriors the tournament holds.
    redcode_parameters source_parameters = p;
    source_parameters.warriors = 2;
    assembly_result result = assemble_file(path.c_str(), source_parameters);
    for (const std::string& line : result.warnings) {
        print_message_lines(line);
    }
    if (result.ok()) {
        w = std::move(result.warrior);
    }
    return assembly_status(result);
}

}  // namespace

status load_battle_warrior(const std::string& path, const battle_parameters& p, bool load_file, redcode_warrior& w)
{
    if (load_file) {
        // The loader's messages name no file; with many warriors the reader needs to know which.
        if (status loaded = load_with_loader(path, p, w); !loaded.ok()) {
            loaded.message = path + ": " + loaded.message;
            return loaded;
        }
    } else if (status assembled = assemble_for_battle(path, p, w); !assembled.ok()) {
        return assembled;
    }
    status checked = check_battle_warrior(w, p.core_size, p.max_length);
    if (!checked.ok()) {
        checked.message = path + ": " + checked.message;
    }
    return checked;
}

std::string warrior_name(const redcode_warrior& w, const std::string& file)
{
    return w.name.empty() ? std::filesystem::path(file).stem().string() : w.name;
}

}  // namespace redtrace
