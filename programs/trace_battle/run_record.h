// The run's record beside its traces: the warriors' SHA-256 and the run's identifier.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "programs/trace_battle/options.h"

namespace redtrace {

// What battle.json adds to the JSON results: per warrior its trace's file name (in the folder)
// and the SHA-256 of its file; and the identifier of the run.
struct run_record {
    std::string run;
    std::vector<std::string> traces;
    std::vector<std::string> sha256;
};

// The record's file name in the --out folder.
inline constexpr char RUN_RECORD_NAME[] = "battle.json";

// SHA-256 (hex) of the whole file at `path`.
status file_sha256(const std::string& path, std::string& hex);

// The SHA-256 (hex) of a canonical text of the parameters, the seed, the mode (source or load
// files) and each warrior's SHA-256 in order: the same run always gets the same identifier,
// whatever the warriors' file names or the --out folder.
std::string run_identifier(const battle_command& command, std::span<const std::string> warrior_sha256);

}  // namespace redtrace
