// The rounds log's lines: written from a pairing's rounds, read back pairing by pairing.
#include "runrecord/rounds_log_format.h"

#include <cstdio>

namespace redtrace {

namespace {

// Turns a pairing's rounds into CSV lines, and later walks such text line by line, handing each
// pairing's lines back as a view without reading their fields past the pairing number. Reading
// goes begin, then one take per pairing, then end. The reader's offset and line number move
// together, so an error names the line where reading stopped.
status log_error(const rounds_log_reader& log, const std::string& what)
{
    return status_error(error_code::merge_mismatch, log.name + ":" + std::to_string(log.line) + ": " + what);
}

}  // namespace

void format_round_lines(std::uint64_t pairing, const pairing_result& r, std::span<const round_record> rounds,
                        std::string& out)
{
    const std::uint32_t index[2] = {r.a, r.b};
    char line[160];
    for (std::size_t k = 0; k < rounds.size(); ++k) {
        const round_record& round = rounds[k];
        // Left empty, so the field is empty, when the winner is neither 0 nor 1. Otherwise it gets
        // the warrior's index, not its side: with a = 3, b = 7 and winner 1 the field is 7.
        char winner[16] = "";
        if (round.winner == 0 || round.winner == 1) {
            std::snprintf(winner, sizeof winner, "%u", index[round.winner]);
        }
        // Two numbers of up to 20 digits, seven of up to 10 and nine separators make at most 119
        // characters, so the line fits its 160 and `length` counts what was really written.
        int length = std::snprintf(line, sizeof line, "%llu,%zu,%u,%u,%u,%u,%s,%u,%u\n",
                                   static_cast<unsigned long long>(pairing), k, r.a, r.b, round.position,
                                   index[round.first], winner, round.executed[0], round.executed[1]);
        out.append(line, static_cast<std::size_t>(length));
    }
}

status rounds_log_begin(rounds_log_reader& log, std::string_view text, std::string name)
{
    log.name = std::move(name);
    log.text = text;
    log.at = 0;
    log.line = 1;
    if (!text.starts_with(ROUNDS_LOG_HEADER)) {
        return log_error(log, "not a rounds log of trace-battle (another header)");
    }
    log.at = ROUNDS_LOG_HEADER.size();
    log.line = 2;
    return status_ok();
}

status rounds_log_take_pairing(rounds_log_reader& log, std::uint64_t pairing, std::uint64_t rounds,
                               std::string_view& lines)
{
    const std::size_t start = log.at;
    // The number as the writer writes it: "02," is not pairing 2, so a merged log copies only
    // lines of the writer's own form.
    const std::string prefix = std::to_string(pairing) + ",";
    for (std::uint64_t round = 0; round < rounds; ++round) {
        const std::string_view rest = log.text.substr(log.at);
        const std::size_t end = rest.find('\n');
        // A last line without its line feed counts as missing.
        if (end == std::string_view::npos || !rest.substr(0, end).starts_with(prefix)) {
            return log_error(log, "expected round " + std::to_string(round) + " of pairing " + std::to_string(pairing));
        }
        log.at += end + 1;
        ++log.line;
    }
    lines = log.text.substr(start, log.at - start);
    return status_ok();
}

status rounds_log_end(const rounds_log_reader& log, const std::string& expected)
{
    if (log.at != log.text.size()) {
        return log_error(log, "more lines than " + expected);
    }
    return status_ok();
}

}  // namespace redtrace
