// The variants a tuning run's CSV already holds, read back so that a run stopped half-way goes on
// without playing them again.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "common/status.h"
#include "tune/variant_play.h"

namespace redtrace {

// What a CSV of the run holds: each variant that assembled, rebuilt from its line as the run
// wrote it (its values, wins, losses, ties and each opponent's points), so that its line is
// written again with the same bytes.
struct held_variants {
    std::map<variant_values, variant_result> results;
    bool dropped_last = false;  // the last line had no line end (a stop mid-write) and was left out
};

// Reads `text`, a CSV of the tuning run `setup` plays against `opponents` opponents (the whole
// run's, a shard's or a checkpoint; its first line's identifier checked by the caller): the
// header, with or without the confirmation's columns, then the variants' lines. A variant that
// did not assemble is not held (it is assembled again, as cheap as reading its message). A last
// line without its line end is dropped. Any other line that is not a variant of this grid whose
// fields agree with each other fails with error_code::tune_resume, "NAME:LINE: why".
status read_held_variants(const std::string& name, std::string_view text, const tune_setup& setup,
                          std::size_t opponents, held_variants& out);

}  // namespace redtrace
