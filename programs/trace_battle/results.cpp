// Formatting of trace-battle's results.
#include "programs/trace_battle/results.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <vector>

namespace redtrace {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other bytes as they are.
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string format(const char* fmt, auto... args)
{
    char buffer[256];
    int length = std::snprintf(buffer, sizeof buffer, fmt, args...);
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof buffer} - 1)));
}

}  // namespace

std::string warrior_name(const std::string& file)
{
    return std::filesystem::path(file).stem().string();
}

std::string format_results_table(const battle_command& command, const tournament_result& result)
{
    const std::size_t n = command.warrior_files.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        return result.totals[x].score > result.totals[y].score;
    });
    const double rounds_each = static_cast<double>(n - 1) * command.parameters.rounds;
    std::string out = "rank  score  %max    wins  losses    ties  warrior\n";
    std::size_t rank = 0;
    for (std::size_t place = 0; place < n; ++place) {
        const warrior_totals& t = result.totals[order[place]];
        if (place == 0 || t.score != result.totals[order[place - 1]].score) {
            rank = place + 1;
        }
        double percent = 100.0 * static_cast<double>(t.score) / (3.0 * rounds_each);
        out += format("%4zu %6llu %5.1f %7llu %7llu %7llu  ", rank, static_cast<unsigned long long>(t.score),
                      percent, static_cast<unsigned long long>(t.wins), static_cast<unsigned long long>(t.losses),
                      static_cast<unsigned long long>(t.ties));
        out += std::to_string(order[place]) + " " + warrior_name(command.warrior_files[order[place]]) + "\n";
    }
    out += "\npairing (wins of the first / wins of the second / ties)\n";
    for (const pairing_result& r : result.pairings) {
        out += std::to_string(r.a) + " " + warrior_name(command.warrior_files[r.a]) + " vs " + std::to_string(r.b) +
               " " + warrior_name(command.warrior_files[r.b]) + ": " +
               format("%u/%u/%u\n", r.wins_a, r.wins_b, r.ties);
    }
    return out;
}

std::string format_results_json(const battle_command& command, const tournament_result& result)
{
    const battle_parameters& p = command.parameters;
    std::string out = "{\"parameters\":{";
    out += "\"rounds\":" + std::to_string(p.rounds);
    out += ",\"core_size\":" + std::to_string(p.core_size);
    out += ",\"cycles\":" + std::to_string(p.cycles);
    out += ",\"max_processes\":" + std::to_string(p.max_processes);
    out += ",\"max_length\":" + std::to_string(p.max_length);
    out += ",\"min_distance\":" + std::to_string(p.min_distance);
    out += ",\"pspace_size\":" + std::to_string(p.pspace_size);
    out += ",\"seed\":" + std::to_string(p.seed);
    out += ",\"position\":" + (p.fixed_position ? std::to_string(p.position) : std::string("null"));
    out += ",\"load_file\":" + std::string(command.load_file ? "true" : "false");
    out += ",\"out\":" + (command.has_out ? json_string(command.out_dir) : std::string("null"));
    out += "},\"warriors\":[";
    for (std::size_t k = 0; k < command.warrior_files.size(); ++k) {
        const warrior_totals& t = result.totals[k];
        out += k == 0 ? "{" : ",{";
        out += "\"index\":" + std::to_string(k);
        out += ",\"file\":" + json_string(command.warrior_files[k]);
        out += ",\"name\":" + json_string(warrior_name(command.warrior_files[k]));
        out += ",\"wins\":" + std::to_string(t.wins);
        out += ",\"losses\":" + std::to_string(t.losses);
        out += ",\"ties\":" + std::to_string(t.ties);
        out += ",\"score\":" + std::to_string(t.score) + "}";
    }
    out += "],\"pairings\":[";
    for (std::size_t k = 0; k < result.pairings.size(); ++k) {
        const pairing_result& r = result.pairings[k];
        out += k == 0 ? "{" : ",{";
        out += "\"a\":" + std::to_string(r.a) + ",\"b\":" + std::to_string(r.b);
        out += ",\"wins_a\":" + std::to_string(r.wins_a) + ",\"wins_b\":" + std::to_string(r.wins_b);
        out += ",\"ties\":" + std::to_string(r.ties) + "}";
    }
    out += "],\"executed\":" + std::to_string(result.executed) + "}\n";
    return out;
}

}  // namespace redtrace
