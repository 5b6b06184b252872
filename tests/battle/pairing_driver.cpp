// Test driver for the differential test: plays the pairings described on standard input and
// prints every round's winner and executed codes.
//
// Input, whitespace-separated numbers: per case
//   core_size cycles max_processes pspace_size rounds min_distance fixed position seed
//   then two warriors, each: length start has_pin pin, then length x (word a_value b_value).
// Output per case: per round "<case> <round> <winner> <codes of a> <codes of b>" from traced
// play, winner 0, 1 or -1, codes as two hex digits each ("-" for none); then the traced tally
// "<case> tally <wins a> <wins b> <ties> <executed>"; then per round from untraced play
// "<case> <round> untraced <winner> <executed by both>".
#include <cstdio>
#include <string>

#include "battle/pairing.h"

namespace {

bool read_number(unsigned long long* value)
{
    return std::scanf("%llu", value) == 1;
}

bool read_warrior(redtrace::redcode_warrior& w)
{
    unsigned long long length, start, has_pin, pin;
    if (!read_number(&length) || !read_number(&start) || !read_number(&has_pin) || !read_number(&pin)) {
        return false;
    }
    w.code.clear();
    for (unsigned long long k = 0; k < length; ++k) {
        unsigned long long word, a, b;
        if (!read_number(&word) || !read_number(&a) || !read_number(&b)) {
            return false;
        }
        w.code.push_back(
            {static_cast<std::uint16_t>(word), static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)});
    }
    w.start = static_cast<std::uint32_t>(start);
    w.has_pin = has_pin != 0;
    w.pin = pin;
    return true;
}

std::string hex(std::span<const std::uint8_t> codes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t c : codes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out.empty() ? "-" : out;
}

}  // namespace

int main()
{
    redtrace::pairing_workspace ws;
    for (unsigned long long case_index = 0;; ++case_index) {
        unsigned long long v[9];
        for (int k = 0; k < 9; ++k) {
            if (!read_number(&v[k])) {
                return k == 0 ? 0 : 2;
            }
        }
        redtrace::battle_parameters p;
        p.core_size = static_cast<std::uint32_t>(v[0]);
        p.cycles = static_cast<std::uint32_t>(v[1]);
        p.max_processes = static_cast<std::uint32_t>(v[2]);
        p.pspace_size = static_cast<std::uint32_t>(v[3]);
        p.rounds = static_cast<std::uint32_t>(v[4]);
        p.min_distance = static_cast<std::uint32_t>(v[5]);
        p.fixed_position = v[6] != 0;
        p.position = static_cast<std::uint32_t>(v[7]);
        p.seed = v[8];
        p.max_length = p.min_distance;
        redtrace::redcode_warrior a, b;
        if (!read_warrior(a) || !read_warrior(b)) {
            return 2;
        }
        redtrace::status st = redtrace::check_battle_parameters(p, false);
        if (st.ok()) {
            st = redtrace::check_battle_warrior(a, p.core_size, p.max_length);
        }
        if (st.ok()) {
            st = redtrace::check_battle_warrior(b, p.core_size, p.max_length);
        }
        if (!st.ok()) {
            std::fprintf(stderr, "case %llu: %s\n", case_index, st.message.c_str());
            return 2;
        }
        redtrace::round_observer observer = [&](std::uint32_t round, const redtrace::round_outcome& outcome,
                                                std::span<const std::uint8_t> codes_a,
                                                std::span<const std::uint8_t> codes_b) {
            std::printf("%llu %u %d %s %s\n", case_index, round, outcome.winner, hex(codes_a).c_str(),
                        hex(codes_b).c_str());
        };
        const redtrace::pairing_result traced = redtrace::run_pairing(ws, p, a, 0, b, 1, case_index, &observer);
        std::printf("%llu tally %u %u %u %llu\n", case_index, traced.wins_a, traced.wins_b, traced.ties,
                    static_cast<unsigned long long>(traced.executed));
        // Untraced play, which scores tournaments without an output folder, has no observer: the
        // first k rounds played alone give the tally after round k - 1, so the tallies of each
        // longer prefix show every round's winner and executed count.
        redtrace::pairing_result before;
        const auto rounds = static_cast<std::uint32_t>(p.rounds);
        for (std::uint32_t k = 1; k <= rounds; ++k) {
            p.rounds = k;
            const redtrace::pairing_result after = redtrace::run_pairing(ws, p, a, 0, b, 1, case_index, nullptr);
            const int winner = after.wins_a != before.wins_a ? 0 : after.wins_b != before.wins_b ? 1 : -1;
            std::printf("%llu %u untraced %d %llu\n", case_index, k - 1, winner,
                        static_cast<unsigned long long>(after.executed - before.executed));
            before = after;
        }
    }
}
