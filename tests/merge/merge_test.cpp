// Shards of a tournament put back together: the trace records and rounds logs of the whole run, and every damaged input
// refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "battle/tournament.h"
#include "blockstream/block_format.h"
#include "merge/rounds_log_merge.h"
#include "merge/shard_traces.h"
#include "runrecord/rounds_log_format.h"
#include "tests/battle/instruction_text.h"
#include "tracefile/record_framing.h"

namespace redtrace {
namespace {

// Plays one small tournament whole and again split into shards, then checks that merging the
// shards' outputs gives back the bytes of the whole run. play() gathers each warrior's trace
// records and the rounds log in memory. with_header() and write_file() turn them into the shard
// files that the merge reads, and merge_into() collects what it writes. The files live in the
// fixture's folder, which is made before each test and removed after it. A warrior's number is its
// index in warriors(), and the tests' literal counts depend on that list and on parameters().
redcode_warrior make_warrior(std::initializer_list<const char*> lines)
{
    redcode_warrior w;
    for (const char* line : lines) {
        w.code.push_back(test::parse_instruction(line, 8000));
    }
    return w;
}

// Built once and shared by reference. With five warriors and no challengers each meets four
// others, which is where the literal 4u * 3u and the 5 in a run_shape below come from, so a change
// to this list has to reach those places too.
const std::vector<redcode_warrior>& warriors()
{
    static const std::vector<redcode_warrior> all = {
        make_warrior({"ADD.AB #4, $3", "MOV.I $2, @2", "JMP.B $-2, $0", "DAT.F #0, #0"}),
        make_warrior({"MOV.I $0, $1"}),
        make_warrior({"SPL.B $0, $0", "MOV.I $-1, $2", "JMP.B $-1, $0"}),
        make_warrior({"ADD.AB #7, $3", "MOV.I $2, @2", "JMP.B $-2, $0", "DAT.F #0, #0"}),
        make_warrior({"JMP.B $0, $0"}),
    };
    return all;
}

// The three rounds are repeated as literals in each run_shape and in the expected text "holds 2
// records, not 3". The fixed seed makes separate calls of play() comparable.
battle_parameters parameters()
{
    battle_parameters p;
    p.rounds = 3;
    p.cycles = 30000;  // long enough for records of more than one block
    p.seed = 5;
    return p;
}

// One run's output: per warrior the records (without header), and the rounds log's lines.
struct played {
    // Indexed by warrior number. Each inner vector joins the warrior's records from its pairings
    // in the order the sink received them.
    std::vector<std::vector<unsigned char>> records;
    // Holds the lines without ROUNDS_LOG_HEADER, which the merge test puts in front itself when it
    // writes a shard's log.
    std::string log;
    std::vector<pairing_result> pairings;
};

// Plays shard number `shard` out of `shards`; (0, 1) is the whole run. The sink appends to `out`
// without a lock although the tournament has two threads, so it relies on being called for one
// pairing at a time.
played play(std::uint32_t challengers, std::uint64_t shard, std::uint64_t shards)
{
    played out;
    out.records.resize(warriors().size());
    tournament_options options;
    options.threads = 2;
    options.traced = true;
    options.round_records = true;
    options.challengers = challengers;
    options.shard = {shard, shards};
    pairing_sink sink = [&](const pairing_result& r, std::span<const unsigned char> a, std::span<const unsigned char> b,
                            std::span<const round_record> rounds) {
        // One pairing yields records for both sides, so each goes to its own warrior's buffer.
        out.records[r.a].insert(out.records[r.a].end(), a.begin(), a.end());
        out.records[r.b].insert(out.records[r.b].end(), b.begin(), b.end());
        format_round_lines(r.number, r, rounds, out.log);
        return status_ok();
    };
    tournament_result result;
    status st = run_tournament(warriors(), parameters(), options, sink, nullptr, result);
    // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(st.ok()) << st.message;
    out.pairings = result.pairings;
    return out;
}

// Replaces a file that is already there, which the damage cases use to overwrite a shard file. The
// temporary stream is closed at the end of its statement, so the bytes are written out before the
// path is returned.
std::string write_file(const std::string& path, std::span<const unsigned char> bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A trace file is the warrior number in four little-endian bytes followed by the records. Empty
// `records` give a file of just those four bytes, as the "a pairing missing" case needs.
std::vector<unsigned char> with_header(std::uint32_t warrior, const std::vector<unsigned char>& records)
{
    std::vector<unsigned char> file(4 + records.size());
    store_u32_le(file.data(), warrior);
    std::copy(records.begin(), records.end(), file.begin() + 4);
    return file;
}

class merge_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("merge_test." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Shard files of warrior w, one per shard, from the shards' records.
    std::vector<std::string> shard_files(const std::vector<played>& shards, std::uint32_t w, const std::string& tag)
    {
        std::vector<std::string> paths;
        // The position in `paths` is the shard number, and the merge depends on it: the "shards
        // swapped" case below is refused for this order alone.
        for (std::size_t k = 0; k < shards.size(); ++k) {
            paths.push_back(
                write_file((dir / (tag + std::to_string(k) + ".trc")).string(), with_header(w, shards[k].records[w])));
        }
        return paths;
    }

    std::filesystem::path dir;
};

// Clears `merged` first, so it holds the output of this call alone. After a failure it may still
// hold the pieces delivered before the error.
status merge_into(const run_shape& shape, std::uint32_t w, const std::vector<std::string>& paths,
                  std::vector<unsigned char>& merged)
{
    merged.clear();
    return merge_warrior_trace(shape, w, paths, [&](std::span<const unsigned char> bytes) {
        merged.insert(merged.end(), bytes.begin(), bytes.end());
        return status_ok();
    });
}

TEST_F(merge_test, shards_merge_into_the_whole_run)
{
    for (std::uint32_t challengers : {0u, 2u}) {
        const played whole = play(challengers, 0, 1);
        const std::uint64_t n = warriors().size();
        ASSERT_EQ(whole.pairings.size(), pairing_count(n, challengers));
        for (std::size_t k = 0; k < whole.pairings.size(); ++k) {
            const pairing_result& r = whole.pairings[k];
            // The number equals the position in the whole run, which lets the shard checks below
            // use r.number as an index into whole.pairings.
            EXPECT_EQ(r.number, k);
            // The pair is passed as b, a, the reverse of the fields' order, and must still give
            // this pairing's number.
            EXPECT_EQ(pairing_number(n, challengers, r.b, r.a), k);
        }
        // 1, 2, 3 shards, and more shards than pairings (some shards play none).
        for (std::uint64_t m : {1u, 2u, 3u, 13u}) {
            SCOPED_TRACE("challengers " + std::to_string(challengers) + ", " + std::to_string(m) + " shards");
            std::vector<played> shards;
            for (std::uint64_t k = 0; k < m; ++k) {
                shards.push_back(play(challengers, k, m));
                EXPECT_EQ(shards.back().pairings.size(), shard_pairing_count(whole.pairings.size(), k, m));
                for (const pairing_result& r : shards.back().pairings) {
                    // Pairings are dealt to shards by remainder: with 3 shards, pairing 7 belongs
                    // to shard 1, as 7 % 3 = 1. With 13 shards, a shard whose number is not below
                    // the pairing count gets nothing.
                    EXPECT_EQ(r.number % m, k);
                    EXPECT_EQ(r.wins_a, whole.pairings[r.number].wins_a);
                    EXPECT_EQ(r.executed, whole.pairings[r.number].executed);
                }
            }
            // Warriors, challengers, rounds and the shard split. The 3 has to agree with
            // parameters().rounds.
            const run_shape shape{static_cast<std::uint32_t>(n), challengers, 3, {0, m}};
            for (std::uint32_t w = 0; w < n; ++w) {
                std::vector<unsigned char> merged;
                std::string prefix = std::to_string(w);  // not "w" + ...: GCC 12 warns falsely about that join
                prefix.insert(0, 1, 'w');
                // Gives "w2-" for warrior 2, so its file from shard 0 is "w2-0.trc" and warriors
                // do not overwrite each other's files.
                prefix += '-';
                status st = merge_into(shape, w, shard_files(shards, w, prefix), merged);
                ASSERT_TRUE(st.ok()) << st.message;
                // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both
                // byte vectors.
                EXPECT_TRUE(merged == whole.records[w]) << "warrior " << w;
            }
            std::vector<std::string> logs;
            for (std::uint64_t k = 0; k < m; ++k) {
                // Each shard's log starts with the header, while whole.log has none. The final
                // comparison therefore also shows that the merge passes on the lines alone,
                // without any shard's header.
                std::string text = std::string(ROUNDS_LOG_HEADER) + shards[k].log;
                logs.push_back(write_file((dir / ("log" + std::to_string(k))).string(),
                                          std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size())));
            }
            std::string merged_log;
            status st =
                merge_rounds_logs(shape, whole.pairings.size(), logs, [&](std::span<const unsigned char> bytes) {
                    merged_log.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                    return status_ok();
                });
            ASSERT_TRUE(st.ok()) << st.message;
            EXPECT_EQ(merged_log, whole.log);
        }
    }
}

TEST_F(merge_test, records_are_framed_without_inflating)
{
    const played whole = play(0, 0, 1);
    const std::vector<unsigned char> file = with_header(1, whole.records[1]);
    std::uint32_t header = 0;
    std::vector<trace_record_span> spans;
    status st = trace_record_spans(file, "t.trc", header, spans);
    ASSERT_TRUE(st.ok()) << st.message;
    EXPECT_EQ(header, 1u);
    // Warrior 1 meets the four others for three rounds each, one record per round.
    ASSERT_EQ(spans.size(), 4u * 3u);
    bool several_blocks = false;
    // The first record follows the four-byte warrior number. Each span must start where the one
    // before it ended, and the last must end with the file, so no byte is left unaccounted for.
    std::uint64_t at = 4;
    for (const trace_record_span& s : spans) {
        EXPECT_EQ(s.offset, at);
        at += s.size;
        several_blocks = several_blocks || s.record_length > BLOCK_DATA_SIZE;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_TRUE(several_blocks) << "no record spans more than one block: the test misses that case";
    // Every cut inside the last record, and a stray byte after it, is found.
    for (std::size_t cut : {std::size_t{2}, file.size() - 1, file.size() - 9, spans.back().offset + 5}) {
        std::vector<trace_record_span> none;
        EXPECT_FALSE(trace_record_spans(std::span(file).first(cut), "t.trc", header, none).ok()) << cut;
    }
    std::vector<unsigned char> longer = file;
    longer.push_back(0);
    EXPECT_FALSE(trace_record_spans(longer, "t.trc", header, spans).ok());
}

TEST_F(merge_test, damaged_or_foreign_shard_files_are_refused)
{
    std::vector<played> shards = {play(0, 0, 2), play(0, 1, 2)};
    const run_shape shape{5, 0, 3, {0, 2}};
    // `damage` may change the files, the list of paths or both. `message` is a fragment that the
    // refusal has to contain, so a case cannot pass by failing for another reason.
    struct refusal {
        const char* what;
        std::function<void(std::vector<std::string>&)> damage;
        const char* message;
    };
    // The damages work at different levels. Cutting 3 bytes breaks the framing, while swapped
    // paths, warrior 3's file or a file with no records are well framed and must be caught by
    // their contents. Each lambda captures by reference, so `shards` has to outlive the list.
    const std::vector<refusal> cases = {
        {"truncated", [&](auto& p) { std::filesystem::resize_file(p[1], std::filesystem::file_size(p[1]) - 3); },
         "the file ends inside"},
        {"shards swapped", [&](auto& p) { std::swap(p[0], p[1]); }, "is not played in shard"},
        {"another warrior's file", [&](auto& p) { p[0] = write_file(p[0], with_header(3, shards[0].records[3])); },
         "the trace of warrior 3"},
        {"a pairing missing", [&](auto& p) { p[1] = write_file(p[1], with_header(0, {})); },
         "no records of the pairing"},
        {"a round missing",
         [&](auto& p) {
             std::uint32_t header = 0;
             std::vector<trace_record_span> spans;
             const auto& records = shards[0].records[0];
             auto file = with_header(0, records);
             ASSERT_TRUE(trace_record_spans(file, p[0], header, spans).ok());
             // Cutting exactly at the start of the last record leaves well-framed records, so the
             // framing has nothing to refuse. Only the count of the last pairing, 2 rounds where
             // the shape says 3, gives it away.
             file.resize(spans.back().offset);
             write_file(p[0], file);
         },
         "holds 2 records, not 3"},
        {"a file missing", [&](auto& p) { std::filesystem::remove(p[0]); }, "cannot read"},
    };
    for (const refusal& c : cases) {
        // Writes all shard files anew for each case, so the damage of one case does not reach the
        // next.
        std::vector<std::string> paths = shard_files(shards, 0, "d-");
        c.damage(paths);
        std::vector<unsigned char> merged;
        status st = merge_into(shape, 0, paths, merged);
        EXPECT_FALSE(st.ok()) << c.what;
        EXPECT_NE(st.message.find(c.message), std::string::npos) << c.what << ": " << st.message;
        // The message must also name one of the shard files, whose paths all begin with this
        // prefix.
        EXPECT_NE(st.message.find((dir / "d-").string()), std::string::npos) << c.what << ": " << st.message;
    }
}

}  // namespace
}  // namespace redtrace
