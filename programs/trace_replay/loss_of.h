// trace-replay --loss-of W [--nth K]: the pairing and round of a loss, found in the run folder's rounds log.
#pragma once

#include <string>

#include "common/status.h"
#include "programs/trace_replay/options.h"
#include "runrecord/run_folder.h"

namespace redtrace {

// Sets the command's pairing and round to those of the K-th round (from 0) that warrior W lost.
// W is a warrior's index when it is a whole number, else the name of exactly one warrior of the
// run. A W that names no warrior, or no such loss, is a usage error returned in `usage`; a rounds
// log that is missing or does not match the record fails with the status.
status find_loss_of(replay_command& command, const run_folder& folder, std::string& usage);

}  // namespace redtrace
