// Fuzz target: what trace-merge reads from the shards besides their records: a trace file framed
// without inflating its blocks, and the shards' rounds logs interleaved.
//
// The first byte chooses: below 128, the rest is a trace file; else bits 0-1 give the shards M
// (1 .. 4), bits 2-3 the rounds (1 .. 4), bits 4-5 the warriors (2 .. 5) of a round robin, and
// the rest is the M rounds logs separated by zero bytes.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "battle/tournament.h"
#include "fuzz/captured_output.h"
#include "merge/rounds_log_merge.h"
#include "runrecord/rounds_log_format.h"
#include "tracefile/record_framing.h"

namespace {

using redtrace::fuzz::captured_output;
using redtrace::fuzz::fuzz_finding;

void frame(std::span<const unsigned char> file)
{
    std::uint32_t warrior = 0;
    std::vector<redtrace::trace_record_span> records;
    redtrace::status st = redtrace::trace_record_spans(file, "f.trc", warrior, records);
    if (!st.ok()) {
        if (st.message.rfind("f.trc: ", 0) != 0) {
            fuzz_finding(("a framing message without the file's name: " + st.message).c_str(), {});
        }
        return;
    }
    // The records tile the file from its header to its end.
    std::uint64_t at = 4;
    for (const redtrace::trace_record_span& r : records) {
        if (r.offset != at || r.size < 8 + 8 + 2 || r.record_length > 80000) {
            fuzz_finding("records that do not tile the file", {});
        }
        at += r.size;
    }
    if (at != file.size()) {
        fuzz_finding("records that do not reach the end of the file", {});
    }
    if (!records.empty() && redtrace::trace_record_spans(file.first(file.size() - 1), "f.trc", warrior, records).ok()) {
        fuzz_finding("a file cut by one byte still frames", {});
    }
}

void interleave(unsigned choice, std::string_view rest)
{
    redtrace::run_shape shape;
    shape.shard.count = 1 + (choice & 3);
    shape.rounds = 1 + ((choice >> 2) & 3);
    shape.warriors = 2 + ((choice >> 4) & 3);
    std::vector<std::string> texts;
    std::vector<std::string> names;
    for (std::uint64_t k = 0; k < shape.shard.count; ++k) {
        const std::size_t end = rest.find('\0');
        texts.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        names.push_back(std::to_string(k));  // a shard's name in messages: its index
    }
    std::vector<std::string_view> views(texts.begin(), texts.end());
    const std::uint64_t pairings = redtrace::pairing_count(shape.warriors);
    std::string merged;
    redtrace::status st =
        redtrace::merge_rounds_log_texts(shape, pairings, views, names, [&](std::span<const unsigned char> bytes) {
            merged.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return redtrace::status_ok();
        });
    if (!st.ok()) {
        return;
    }
    std::size_t lines = 0;
    for (char c : merged) {
        lines += c == '\n' ? 1 : 0;
    }
    std::size_t given = 0;
    for (const std::string& text : texts) {
        given += text.size() - redtrace::ROUNDS_LOG_HEADER.size();
    }
    if (lines != pairings * shape.rounds || merged.size() != given) {
        fuzz_finding("a merged log without every line of the shards once", {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::span<const unsigned char> rest(data + 1, size - 1);
    if (data[0] < 128) {
        frame(rest);
    } else {
        interleave(data[0], std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    }
    return 0;
}
