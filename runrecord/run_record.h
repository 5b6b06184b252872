// The record of a battle run (battle.json) as a value: written by trace-battle, read back by
// the commands that work on a run's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/battle_parameters.h"
#include "common/run_shape.h"
#include "common/status.h"
#include "common/warrior_profile.h"

namespace redtrace {

// The record's file name in a run's folder.
inline constexpr char RUN_RECORD_NAME[] = "battle.json";

// One instruction of a warrior as loaded, for a report that needs nothing but the record.
struct run_instruction {
    std::string text;         // its load-file line as warrior-asm writes it, e.g. "MOV.I $0, $1"
    bool has_source = false;  // the warrior came from source
    std::uint32_t line = 0;   // the 1-based number of the source line it came from
    std::string source;       // that line as written
};

struct run_warrior {
    std::string file;  // as given on the command line
    std::string name;  // its ;name, else its file stem
    bool has_author = false;
    std::string author;                    // its ;author
    warrior_totals totals;                 // over the run's pairings
    std::string trace;                     // the trace file's name in the folder (battle.json only)
    std::string sha256;                    // of the warrior file's bytes, lower-case hex (battle.json only)
    bool has_load_file_text = false;       // `load_file_text` (battle.json; records written before have none)
    std::string load_file_text;            // the warrior as played, as the text of a load file (warrior-asm's form)
    bool has_listing = false;              // `start` and `listing` (battle.json; --json with --profile)
    std::uint32_t start = 0;               // index of its first instruction to execute
    std::vector<run_instruction> listing;  // its instructions in order
    bool has_profile = false;              // `profile` (battle.json; --json with --profile)
    warrior_profile profile;               // where it executed, all rounds
};

struct run_pairing {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint64_t wins_a = 0;
    std::uint64_t wins_b = 0;
    std::uint64_t ties = 0;
};

// The rounds log's file name in a run's folder.
inline constexpr char ROUNDS_LOG_NAME[] = "rounds.csv";

struct run_record {
    bool has_files = false;         // battle.json: `run`, and each warrior's `trace` and `sha256`
    std::string run;                // the run's identifier (lower-case hex SHA-256)
    bool has_rounds_log = false;    // battle.json: `rounds_log` (records written before it have none)
    std::string rounds_log;         // the rounds log's name in the folder, ROUNDS_LOG_NAME when written
    battle_parameters parameters;   // `warriors` is not read; `pspace_size` as played
    bool load_file = false;         // warriors are load files, not source
    std::uint32_t challengers = 0;  // benchmark mode: warriors 0 .. challengers - 1 are the challengers
    bool has_out = false;
    std::string out;  // the --out folder as given
    bool has_shard = false;
    run_shard shard;
    std::vector<run_warrior> warriors;  // by index
    std::vector<run_pairing> pairings;  // in play order
    std::uint64_t executed = 0;         // instructions executed in all rounds
};

// The shape of the recorded run: its warriors, challengers, rounds and shard (a record without
// a shard is the one shard of 1).
run_shape run_shape_of(const run_record& record);

// The record as one line of JSON and a line feed. Without has_files, `run`, `rounds_log`, `trace`
// and `sha256` are left out (trace-battle --json prints that form), and so is each warrior's
// `load_file_text`, otherwise written when it has_load_file_text. A warrior's `start` and
// `listing` ([{"text", "line", "source"}, ...], `line` and `source` only from source) are
// written when it has_listing, its `profile` ({"own": [...], "elsewhere": N, "overwritten": M}) when it
// has_profile.
std::string format_run_record(const run_record& record);

// Reads a record from JSON text of the form format_run_record writes (members in any order,
// unknown members ignored). Checks the structure and the values' ranges and that the pairings
// name warriors of the record; a warrior's `load_file_text`, `listing` and `profile` are optional, `start` below
// the listing's length, `own` as long as the listing when both are there; fails with error_code::run_record_bad, the
// message saying what and where ("line 1 column 80: ..." or "warriors[2].sha256: not a SHA-256"). `out` is left
// unspecified on failure.
status parse_run_record(std::string_view text, run_record& out);

// Whether the record's counts can be those of a played run, the first that cannot failing with
// error_code::run_record_bad and the member named ("warriors[1].wins: 7, not the 5 its pairings
// add up to"): each pairing's wins and ties add up to the rounds; each warrior's wins, losses and
// ties are the sums of its pairings' and its score follows the scoring rule (pairing_score);
// the warriors' profiles, all their members summed, add up to `executed` (no more than it when
// some warriors have none), which is no more than the pairings' rounds can execute; no sum
// passes 2^64 - 1. parse_run_record applies it.
status check_run_record_counts(const run_record& record);

// parse_run_record of the file at `path`, its messages prefixed with the path. The file must be
// a regular file, not a symbolic link, of at most RUN_RECORD_MAX_BYTES (runrecord/run_folder.h);
// otherwise, or when it cannot be read, fails with error_code::run_record_unreadable.
status read_run_record(const std::string& path, run_record& out);

// The SHA-256 (hex) of a canonical text of the parameters, the seed, the mode (source or load
// files, round robin or the number of challengers) and each warrior's SHA-256 in order: the
// same run always gets the same identifier, whatever the warriors' file names, the folder or
// the shard.
std::string run_identifier(const run_record& record);

// SHA-256 (lower-case hex) of the whole file at `path`, a regular file of at most
// WARRIOR_FILE_MAX_BYTES (common/file_bytes.h) read once; error_code::load_read otherwise.
status file_sha256(const std::string& path, std::string& hex);

}  // namespace redtrace
