// Records of one warrior gathered from the shards' trace files, by peer.
#include "merge/shard_traces.h"

#include <algorithm>
#include <vector>

#include "battle/tournament.h"
#include "merge/mapped_file.h"
#include "tracefile/record_framing.h"

namespace redtrace {

namespace {

// The records of one pairing: contiguous in its shard's file.
struct pairing_bytes {
    // The key of the final sort; `shard` then says which mapped file holds the bytes.
    std::uint32_t peer = 0;
    std::size_t shard = 0;
    // Counted from the start of that shard's file; `size` covers all rounds of the pairing.
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

status trace_error(const std::string& path, const std::string& what)
{
    return status_error(error_code::merge_trace, path + ": " + what);
}

// The pairings of one shard's file, checked against the pairings the shard played.
status gather_shard(const run_shape& shape, std::uint32_t warrior, std::size_t shard, const std::string& path,
                    std::span<const unsigned char> bytes, std::vector<pairing_bytes>& pairings)
{
    std::uint32_t header = 0;
    std::vector<trace_record_span> records;
    if (status framed = trace_record_spans(bytes, path, header, records); !framed.ok()) {
        return framed;
    }
    if (header != warrior) {
        return trace_error(
            path, "the trace of warrior " + std::to_string(header) + ", not of warrior " + std::to_string(warrior));
    }
    std::size_t k = 0;
    // Below every index, so that peer 0 passes the order test. The signed 64-bit type holds both
    // -1 and any 32-bit peer.
    std::int64_t last_peer = -1;
    // Each turn consumes one group of neighbouring records with the same peer.
    while (k < records.size()) {
        const trace_record_span& first = records[k];
        const std::uint32_t peer = first.peer_index;
        const std::string where = "record at offset " + std::to_string(first.offset) + ": ";
        if (peer >= shape.warriors || !warriors_meet(shape.challengers, warrior, peer)) {
            return trace_error(path, where + "warrior " + std::to_string(warrior) + " does not meet peer " +
                                         std::to_string(peer) + " in this run");
        }
        // Keeps each peer to a single file, on which the count in merge_warrior_trace depends.
        if (shard_of_pairing(pairing_number(shape.warriors, shape.challengers, warrior, peer), shape.shard.count) !=
            shard) {
            return trace_error(path, where + "the pairing with peer " + std::to_string(peer) +
                                         " is not played in shard " + std::to_string(shard));
        }
        // Records of peers 1, 1, 4, 4, 1 fail at the third group, as 1 is not above 4. So a peer
        // has at most one group in a file.
        if (static_cast<std::int64_t>(peer) <= last_peer) {
            return trace_error(path, where + "peer " + std::to_string(peer) + " out of play order");
        }
        last_peer = peer;
        std::size_t end = k;
        while (end < records.size() && records[end].peer_index == peer) {
            ++end;
        }
        // `end` is one past the group's last record, so the difference is its number of records;
        // too few and too many both fail.
        if (end - k != shape.rounds) {
            return trace_error(path, where + "the pairing with peer " + std::to_string(peer) + " holds " +
                                         std::to_string(end - k) + " records, not " + std::to_string(shape.rounds));
        }
        const trace_record_span& last = records[end - 1];
        // Three records of 10 bytes at offsets 100, 110 and 120 give offset 100 and size 120 + 10
        // - 100 = 30.
        pairings.push_back({peer, shard, first.offset, last.offset + last.size - first.offset});
        k = end;
    }
    return status_ok();
}

}  // namespace

status merge_warrior_trace(const run_shape& shape, std::uint32_t warrior, std::span<const std::string> shard_paths,
                           const byte_sink& out)
{
    // The mappings are kept until the function returns, because `pairings` holds only offsets into
    // them.
    std::vector<mapped_file> files(shard_paths.size());
    std::vector<pairing_bytes> pairings;
    for (std::size_t shard = 0; shard < shard_paths.size(); ++shard) {
        if (status mapped = map_file(shard_paths[shard], files[shard]); !mapped.ok()) {
            return mapped;
        }
        status gathered = gather_shard(shape, warrior, shard, shard_paths[shard], files[shard].bytes(), pairings);
        if (!gathered.ok()) {
            return gathered;
        }
    }
    // Each shard's pairings came in rising order of peer; every peer is in one shard only (its
    // pairing number says which), so a sort by peer is the whole run's order.
    std::sort(pairings.begin(), pairings.end(),
              [](const pairing_bytes& x, const pairing_bytes& y) { return x.peer < y.peer; });
    // Counts the peers this warrior meets. The gathered entries are distinct peers from that same
    // set, so equal numbers mean that none is missing.
    std::uint32_t expected = 0;
    for (std::uint32_t peer = 0; peer < shape.warriors; ++peer) {
        expected += warriors_meet(shape.challengers, warrior, peer) ? 1U : 0U;
    }
    if (pairings.size() != expected) {
        // Only a missing pairing is left: a foreign or repeated one failed above.
        std::uint32_t peer = 0;
        // Steps through the peers met and the sorted entries together until they part: peers 1, 2,
        // 3 with entries 1, 3 stop at peer 2 with k = 1. The loop needs no bound, since an entry
        // is known to be missing.
        for (std::size_t k = 0;; ++peer) {
            if (!warriors_meet(shape.challengers, warrior, peer)) {
                continue;
            }
            if (k == pairings.size() || pairings[k].peer != peer) {
                break;
            }
            ++k;
        }
        // The absent pairing's number tells which shard's file to name in the message.
        const std::uint64_t shard =
            shard_of_pairing(pairing_number(shape.warriors, shape.challengers, warrior, peer), shape.shard.count);
        return trace_error(shard_paths[shard], "no records of the pairing with peer " + std::to_string(peer));
    }
    // Output begins only after every file has passed, so bad input hands `out` nothing; a failure
    // of `out` itself can still leave part of the trace written.
    for (const pairing_bytes& p : pairings) {
        status written = out(files[p.shard].bytes().subspan(p.offset, p.size));
        if (!written.ok()) {
            return written;
        }
    }
    return status_ok();
}

}  // namespace redtrace
