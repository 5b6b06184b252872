// Fuzz target: the rounds log's reader on arbitrary text, and its writer read back.
//
// The first byte gives the pairings (1 .. 16) and the second the rounds of each (1 .. 16); the
// rest is the log. Whatever the reader accepts is the header and then, pairing after pairing,
// exactly the lines it took; each refusal names the log and a line. Then the same bytes, taken as
// rounds played, are written as a log that must read back line for line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/captured_output.h"
#include "runrecord/rounds_log_format.h"

namespace {

using redtrace::fuzz::fuzz_finding;

void read_log(std::uint64_t pairings, std::uint64_t rounds, std::string_view text)
{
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
    for (std::uint64_t p = 0; p < pairings; ++p) {
        redtrace::pairing_result r;
        r.a = next();
        r.b = next();
        std::vector<redtrace::round_record> played(rounds);
        for (redtrace::round_record& round : played) {
            const std::uint32_t choice = next();
            round.position = next();
            round.first = static_cast<int>(choice & 1);
            round.winner = static_cast<int>((choice >> 1) % 3) - 1;
            round.executed[0] = next();
            round.executed[1] = next();
        }
        redtrace::format_round_lines(p, r, played, text);
    }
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
