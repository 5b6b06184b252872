// Shards' rounds logs interleaved pairing by pairing.
#include "merge/rounds_log_merge.h"

#include <vector>

#include "merge/mapped_file.h"
#include "runrecord/rounds_log_format.h"

namespace redtrace {

// Interleaves rounds logs by walking the pairing numbers of the whole run and taking each
// pairing's lines from the log of the shard that played it. One reader per log is carried from
// pairing to pairing, so the logs advance in turn. All logs are begun before the first output and
// ended after the last pairing. Output is streamed: an error found midway leaves the earlier
// pairings already handed to `out`.
status merge_rounds_log_texts(const run_shape& shape, std::uint64_t pairings, std::span<const std::string_view> texts,
                              std::span<const std::string> names, const byte_sink& out)
{
    std::vector<rounds_log_reader> logs(texts.size());
    for (std::size_t k = 0; k < logs.size(); ++k) {
        if (status begun = rounds_log_begin(logs[k], texts[k], names[k]); !begun.ok()) {
            return begun;
        }
    }
    for (std::uint64_t p = 0; p < pairings; ++p) {
        // With 3 shards, pairings 0, 1, 2, 3 come from logs 0, 1, 2, 0.
        rounds_log_reader& log = logs[static_cast<std::size_t>(shard_of_pairing(p, shape.shard.count))];
        std::string_view lines;
        if (status taken = rounds_log_take_pairing(log, p, shape.rounds, lines); !taken.ok()) {
            return taken;
        }
        if (status written = out(std::span(reinterpret_cast<const unsigned char*>(lines.data()), lines.size()));
            !written.ok()) {
            return written;
        }
    }
    // Only now has every pairing been taken, so lines still left in a log are too many.
    for (std::size_t k = 0; k < logs.size(); ++k) {
        if (status ended = rounds_log_end(logs[k], "the pairings of shard " + std::to_string(k)); !ended.ok()) {
            return ended;
        }
    }
    return status_ok();
}

status merge_rounds_logs(const run_shape& shape, std::uint64_t pairings, std::span<const std::string> shard_paths,
                         const byte_sink& out)
{
    // Must live until the merge returns: `texts` holds views into these mappings, not copies.
    std::vector<mapped_file> files(shard_paths.size());
    std::vector<std::string_view> texts;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (status mapped = map_file(shard_paths[k], files[k]); !mapped.ok()) {
            return mapped;
        }
        std::span<const unsigned char> bytes = files[k].bytes();
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return merge_rounds_log_texts(shape, pairings, texts, shard_paths, out);
}

}  // namespace redtrace
