// Fuzz target: the rounds log's two readers (the merge's, line by line, and the one that checks
// each round against the run's record) on arbitrary text, and its writer read back by both.
//
// The first byte gives the pairings (1 .. 16) and the second the rounds of each (1 .. 16); the
// rest is the log. Whatever the merge's reader accepts is the header and then, pairing after
// pairing, exactly the lines it took; each refusal of either reader names the log and a line.
// Then the same bytes, taken as rounds played, are written as a log that must read back line for
// line, and round for round against a record of the same play.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/captured_output.h"
#include "runrecord/rounds_log_format.h"
#include "runrecord/run_record.h"
#include "runrecord/run_rounds.h"

namespace {

using redtrace::fuzz::fuzz_finding;

constexpr std::uint32_t CORE_SIZE = 8000;

redtrace::run_record record_of(std::uint64_t rounds)
{
    redtrace::run_record record;
    record.parameters.rounds = static_cast<int>(rounds);
    record.parameters.core_size = static_cast<int>(CORE_SIZE);
    return record;
}

// The record's check of a log: a refusal names the log and a line, and what is accepted is every
// round of every pairing, each between the pairing's two warriors.
void check_against(const redtrace::run_record& record, std::string_view text,
                   const std::vector<redtrace::logged_round>* expected)
{
    std::vector<redtrace::logged_round> got;
    redtrace::status st = redtrace::parse_run_rounds(record, "b.json", text, "r.csv",
                                                     [&](const redtrace::logged_round& r) { got.push_back(r); });
    if (!st.ok()) {
        if (st.message.rfind("r.csv:", 0) != 0 || st.code != redtrace::error_code::run_record_bad) {
            fuzz_finding(("a refusal that does not name the log's line: " + st.message).c_str(), {});
        }
        if (expected != nullptr) {
            fuzz_finding(("a written log refused against its record: " + st.message).c_str(), {});
        }
        return;
    }
    const auto rounds = static_cast<std::uint64_t>(record.parameters.rounds);
    if (got.size() != record.pairings.size() * rounds) {
        fuzz_finding("an accepted log of another number of rounds than the record's", {});
    }
    for (const redtrace::logged_round& r : got) {
        const redtrace::run_pairing& p = record.pairings[r.pairing_at];
        if (r.a != p.a || r.b != p.b || (r.first != p.a && r.first != p.b) || r.position >= CORE_SIZE) {
            fuzz_finding("an accepted round that is not its pairing's", {});
        }
    }
    if (expected != nullptr) {
        for (std::size_t k = 0; k < got.size() && k < expected->size(); ++k) {
            const redtrace::logged_round& g = got[k];
            const redtrace::logged_round& e = (*expected)[k];
            if (g.pairing != e.pairing || g.round != e.round || g.position != e.position || g.first != e.first ||
                g.tie != e.tie || (!g.tie && g.winner != e.winner) || g.executed_a != e.executed_a ||
                g.executed_b != e.executed_b) {
                fuzz_finding("a written round read back as another", {});
            }
        }
    }
}

void read_log(std::uint64_t pairings, std::uint64_t rounds, std::string_view text)
{
    redtrace::run_record record = record_of(rounds);
    for (std::uint64_t p = 0; p < pairings; ++p) {
        record.pairings.push_back({0, static_cast<std::uint32_t>(p + 1), rounds, 0, 0});
    }
    check_against(record, text, nullptr);

    redtrace::rounds_log_reader log;
    redtrace::status st = redtrace::rounds_log_begin(log, text, "r.csv");
    std::string taken(redtrace::ROUNDS_LOG_HEADER);
    for (std::uint64_t p = 0; st.ok() && p < pairings; ++p) {
        std::string_view lines;
        st = redtrace::rounds_log_take_pairing(log, p, rounds, lines);
        if (st.ok()) {
            taken += lines;
            std::size_t count = 0;
            for (char c : lines) {
                count += c == '\n' ? 1 : 0;
            }
            if (count != rounds || !lines.starts_with(std::to_string(p) + ",")) {
                fuzz_finding("a pairing taken with other lines than its rounds", {});
            }
        }
    }
    if (st.ok()) {
        st = redtrace::rounds_log_end(log, "the pairings");
        if (st.ok() && taken != text) {
            fuzz_finding("an accepted log that is not its header and the lines taken", {});
        }
    }
    if (!st.ok() && (st.message.rfind("r.csv:", 0) != 0 || st.code != redtrace::error_code::merge_mismatch)) {
        fuzz_finding(("a refusal that does not name the log: " + st.message).c_str(), {});
    }
}

void write_and_read(std::uint64_t pairings, std::uint64_t rounds, std::string_view bytes)
{
    std::string text(redtrace::ROUNDS_LOG_HEADER);
    std::size_t at = 0;
    auto next = [&]() -> std::uint32_t {
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            value = (value << 8) | (at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : 0u);
        }
        return value;
    };
    redtrace::run_record record = record_of(rounds);
    std::vector<redtrace::logged_round> expected;
    for (std::uint64_t p = 0; p < pairings; ++p) {
        redtrace::pairing_result r;
        r.a = next();
        r.b = r.a + 1;  // two warriors, so each win belongs to one of them
        redtrace::run_pairing counted{r.a, r.b, 0, 0, 0};
        std::vector<redtrace::round_record> played(rounds);
        for (std::uint64_t k = 0; k < rounds; ++k) {
            redtrace::round_record& round = played[k];
            const std::uint32_t choice = next();
            round.position = next() % CORE_SIZE;
            round.first = static_cast<int>(choice & 1);
            round.winner = static_cast<int>((choice >> 1) % 3) - 1;
            round.executed[0] = next();
            round.executed[1] = next();
            (round.winner == 0 ? counted.wins_a : round.winner == 1 ? counted.wins_b : counted.ties) += 1;
            redtrace::logged_round e;
            e.pairing = p;
            e.round = k;
            e.position = round.position;
            e.first = round.first == 0 ? r.a : r.b;
            e.tie = round.winner < 0;
            e.winner = round.winner == 0 ? r.a : r.b;
            e.executed_a = round.executed[0];
            e.executed_b = round.executed[1];
            expected.push_back(e);
        }
        record.pairings.push_back(counted);
        redtrace::format_round_lines(p, r, played, text);
    }
    check_against(record, text, &expected);
    redtrace::rounds_log_reader log;
    redtrace::status st = redtrace::rounds_log_begin(log, text, "w.csv");
    for (std::uint64_t p = 0; st.ok() && p < pairings; ++p) {
        std::string_view lines;
        st = redtrace::rounds_log_take_pairing(log, p, rounds, lines);
    }
    if (st.ok()) {
        st = redtrace::rounds_log_end(log, "the pairings written");
    }
    if (!st.ok()) {
        fuzz_finding(("a written log does not read back: " + st.message).c_str(), {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::uint64_t pairings = 1 + (data[0] & 15);
    const std::uint64_t rounds = 1 + (data[1] & 15);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    read_log(pairings, rounds, rest);
    write_and_read(pairings, rounds, rest);
    return 0;
}
