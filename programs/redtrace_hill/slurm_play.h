// A claimed challenge's pairings played on Slurm: one job array of trace-battle shards, their results read back.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "hill/hill_queue.h"

namespace redtrace {

struct slurm_setup {
    std::uint64_t shards = 1;  // array tasks
    std::string trace_battle;  // the command each task runs
    std::string sbatch = "sbatch";
    std::string work_dir;  // on storage every node shares; one folder per challenge inside
};

// Prepares the challenge (hill_prepare), writes the challenger and its opponents under
// WORK_DIR/challenge-ID-CLAIM, submits `sbatch --wait --array=0-(M-1)` of a script whose task K
// runs `trace-battle --shard K/M --json --seed SEED` with the hill's parameters, the challenger
// and the opponents in play order, then reads the M records back and fills `played` with the
// pairings, each from the shard that played it, exactly once. The folder is removed when it
// succeeds. A failed sbatch, a missing or malformed record, or a pairing missing or given twice
// fails the status: the challenge is then not the challenger's fault and stays unplayed.
status slurm_play(const claimed_challenge& challenge, const slurm_setup& setup, played_challenge& played);

}  // namespace redtrace
