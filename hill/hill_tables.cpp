// The members and pairings of a hill as the rules take them; random bytes from the system.
#include "hill/hill_tables.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hill/sqlite_statement.h"

namespace redtrace {

// Loads a hill's current warriors, its pairings and its settings from SQLite into plain structs,
// and fills buffers with system random bytes. The readers open no transaction, so a caller that
// needs the members and pairings to be of one state must hold one around the call. Both vectors
// are cleared before reading, and a failed read can leave them partly filled.
status hill_read_members(sqlite3* db, std::int64_t hill_id, std::vector<hill_member>& members,
                         std::vector<hill_pairing>& pairings)
{
    members.clear();
    pairings.clear();
    sqlite_statement on_hill(db, "SELECT id, age FROM warriors WHERE hill_id = ? AND on_hill = 1 ORDER BY id");
    on_hill.bind(1, hill_id);
    while (on_hill.row()) {
        members.push_back({on_hill.integer(0), on_hill.integer(1)});
    }
    // row() returns false at the end and on failure alike; without this check a list cut short
    // would pass for the whole hill.
    if (!on_hill.result().ok()) {
        return on_hill.result();
    }
    // Not limited to warriors still on the hill, so a pairing may name an id absent from members.
    sqlite_statement played(db,
                            "SELECT challenger_id, opponent_id, wins_challenger, wins_opponent, ties FROM pairings "
                            "WHERE hill_id = ?");
    played.bind(1, hill_id);
    while (played.row()) {
        pairings.push_back(
            {played.integer(0), played.integer(1), played.integer(2), played.integer(3), played.integer(4)});
    }
    return played.result();
}

status hill_random_bytes(unsigned char* out, std::size_t size)
{
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked: if 20 of 32 arrive, the next call asks for 12 at
    // out + 20.
    while (got < size) {
        const ssize_t n = getrandom(out + got, size - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return status_error(error_code::hill_database,
                                std::string("cannot read the system's random source: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    return status_ok();
}

status hill_read_settings(sqlite3* db, std::int64_t hill_id, hill_settings& s)
{
    sqlite_statement query(db,
                           "SELECT name, core_size, cycles, max_processes, max_length, min_distance, pspace_size, "
                           "rounds, size, open, challenges_per_hour FROM hills WHERE id = ?");
    query.bind(1, hill_id);
    // s is written only once a row is there, so a missing hill or failed read leaves it unchanged.
    if (!query.row()) {
        return query.result().ok() ? status_error(error_code::hill_database, "no hill " + std::to_string(hill_id))
                                   : query.result();
    }
    s.name = query.text(0);
    s.parameters.core_size = query.integer(1);
    s.parameters.cycles = query.integer(2);
    s.parameters.max_processes = query.integer(3);
    s.parameters.max_length = query.integer(4);
    s.parameters.min_distance = query.integer(5);
    s.parameters.pspace_size = static_cast<std::uint32_t>(query.integer(6));
    s.parameters.rounds = query.integer(7);
    s.size = query.integer(8);
    s.open = query.integer(9) != 0;
    s.challenges_per_hour = query.integer(10);
    return status_ok();
}

}  // namespace redtrace
