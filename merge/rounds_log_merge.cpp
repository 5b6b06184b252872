// Shards' rounds logs interleaved pairing by pairing.
#include "merge/rounds_log_merge.h"

#include <charconv>
#include <vector>

#include "merge/mapped_file.h"

namespace redtrace {

namespace {

// A shard's log being read: its text and where its next line starts.
struct log_cursor {
    std::string_view text;
    std::size_t at = 0;
    std::uint64_t line = 1;
};

status log_error(const std::string& path, std::uint64_t line, const std::string& what)
{
    return status_error(error_code::merge_mismatch, path + ":" + std::to_string(line) + ": " + what);
}

}  // namespace

status merge_rounds_log_texts(const run_shape& shape, std::uint64_t pairings, std::string_view header,
                              std::span<const std::string_view> texts, std::span<const std::string> names,
                              const byte_sink& out)
{
    std::vector<log_cursor> logs(texts.size());
    for (std::size_t k = 0; k < logs.size(); ++k) {
        logs[k].text = texts[k];
        if (!logs[k].text.starts_with(header)) {
            return log_error(names[k], 1, "not a rounds log of trace-battle (another header)");
        }
        logs[k].at = header.size();
        logs[k].line = 2;
    }
    for (std::uint64_t p = 0; p < pairings; ++p) {
        const std::size_t shard = static_cast<std::size_t>(p % shape.shard_count);
        log_cursor& log = logs[shard];
        const std::size_t start = log.at;
        for (std::uint64_t round = 0; round < shape.rounds; ++round) {
            const std::string_view rest = log.text.substr(log.at);
            const std::size_t end = rest.find('\n');
            std::uint64_t number = 0;
            const auto [stop, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
            if (end == std::string_view::npos || error != std::errc() || *stop != ',' || number != p) {
                return log_error(names[shard], log.line,
                                 "expected round " + std::to_string(round) + " of pairing " + std::to_string(p));
            }
            log.at += end + 1;
            ++log.line;
        }
        const std::string_view lines = log.text.substr(start, log.at - start);
        if (status written = out(std::span(reinterpret_cast<const unsigned char*>(lines.data()), lines.size()));
            !written.ok()) {
            return written;
        }
    }
    for (std::size_t k = 0; k < logs.size(); ++k) {
        if (logs[k].at != logs[k].text.size()) {
            return log_error(names[k], logs[k].line, "more lines than the pairings of shard " + std::to_string(k));
        }
    }
    return status_ok();
}

status merge_rounds_logs(const run_shape& shape, std::uint64_t pairings, std::string_view header,
                         std::span<const std::string> shard_paths, const byte_sink& out)
{
    std::vector<mapped_file> files(shard_paths.size());
    std::vector<std::string_view> texts;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (status mapped = map_file(shard_paths[k], files[k]); !mapped.ok()) {
            return mapped;
        }
        std::span<const unsigned char> bytes = files[k].bytes();
        texts.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return merge_rounds_log_texts(shape, pairings, header, texts, shard_paths, out);
}

}  // namespace redtrace
