// The checkpoint of a tuning run beside its CSV: the variants played so far, one whole line each,
// kept when the run stops so that --resume goes on from them.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace redtrace {

struct tune_checkpoint {
    std::string path;  // "" when the run keeps none
    int fd = -1;
    bool broken = false;  // a write failed: nothing more is appended, so that only the last line can be cut short
    bool has_variants = false;

    tune_checkpoint() = default;
    tune_checkpoint(const tune_checkpoint&) = delete;
    tune_checkpoint& operator=(const tune_checkpoint&) = delete;
    ~tune_checkpoint();  // closes; the file stays
};

// The checkpoint of the CSV named `csv`: "CSV.partial".
std::string checkpoint_path(const std::string& csv);

// Writes `first` (the run's line, the header and the variants already held, `holds_variants`
// when there are any) to a new file beside `path` and renames it to `path`, replacing a file
// there only once the new one holds its lines; keeps it open for appending.
status checkpoint_open(tune_checkpoint& c, const std::string& path, std::string_view first, bool holds_variants);

// Appends whole lines with one write each; after a failed write the checkpoint takes no more.
void checkpoint_append(tune_checkpoint& c, std::string_view lines);

// The run has its outputs: the checkpoint is removed.
void checkpoint_remove(tune_checkpoint& c);

}  // namespace redtrace
