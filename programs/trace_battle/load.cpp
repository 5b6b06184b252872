// Warriors from load files, through the loader.
#include "programs/trace_battle/load.h"

#include "loader/warrior.h"

namespace redtrace {

status load_battle_warrior(const std::string& path, const battle_parameters& p, battle_warrior& w)
{
    warrior loaded{};
    load_warrior_file(path.c_str(), &loaded, static_cast<std::int32_t>(p.core_size));
    w.code.assign(loaded.code.begin(), loaded.code.begin() + loaded.length);
    w.start = loaded.start;
    w.has_pin = loaded.has_pin != 0;
    w.pin = loaded.pin;
    return check_battle_warrior(w, p.core_size, p.max_length);
}

}  // namespace redtrace
