// Fuzz target: the simulator on arbitrary warriors and parameters. Every round must stay inside
// the core, the process queues and P-space (the sanitizers watch), and what it reports must fit.
// The pairing's tally and work must equal the plain interpreter's, played traced, untraced,
// profiled, and traced and profiled; each round's outcome and executed codes those of the same
// round played again through the observed loop (replay).
//
// Input layout, byte by byte (missing bytes read as 0):
//   0-1  core size less one, mod 1024, little-endian (raised to fit the warriors when too small)
//   2-3  cycles less one, mod 2000
//   4    max processes less one, mod 64
//   5-6  P-space size less one, mod the core size
//   7    rounds less one, mod 4
//   8    warrior lengths less one: low four bits warrior a, high four bits warrior b
//   9    bit 0 fixed position, bit 1 a has PIN 1, bit 2 b has PIN 1, bit 3 b has PIN 2
//   10   seed
//   then 6 bytes per instruction, a's then b's: opcode mod 18, modifier mod 7, modes (bits 0-2
//   A, 3-5 B), start flag in bit 7 of the modes byte, A value, B value (mod the core size).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "battle/pairing.h"
#include "bench/plain_interpreter.h"
#include "common/names.h"
#include "replay/round_steps.h"

namespace {

struct reader {
    std::span<const std::uint8_t> data;
    std::size_t at = 0;

    unsigned byte() { return at < data.size() ? data[at++] : 0; }
    unsigned u16()
    {
        unsigned low = byte();
        return low | byte() << 8;
    }
};

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "battle fuzzer: %s\n", what);
    std::abort();
}

redtrace::redcode_warrior read_warrior(reader& in, std::uint32_t length, std::uint32_t core_size)
{
    redtrace::redcode_warrior w;
    for (std::uint32_t k = 0; k < length; ++k) {
        unsigned opcode = in.byte() % redtrace::OPCODE_COUNT;
        unsigned modifier = in.byte() % redtrace::MODIFIER_COUNT;
        unsigned modes = in.byte();
        if ((modes & 0x80) != 0) {
            w.start = k;
        }
        redtrace::instruction cell;
        cell.word = redtrace::make_word(opcode, modifier, modes & 7, modes >> 3 & 7);
        cell.a_value = static_cast<std::uint16_t>(in.u16() % core_size);
        cell.b_value = static_cast<std::uint16_t>(in.u16() % core_size);
        w.code.push_back(cell);
    }
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader in{std::span<const std::uint8_t>(data, size)};
    redtrace::battle_parameters p;
    p.core_size = 1 + in.u16() % 1024;
    p.cycles = 1 + in.u16() % 2000;
    p.max_processes = 1 + in.byte() % 64;
    unsigned pspace = in.u16();
    p.rounds = 1 + in.byte() % 4;
    unsigned lengths = in.byte();
    unsigned flags = in.byte();
    p.seed = in.byte();
    const std::uint32_t length_a = 1 + (lengths & 15);
    const std::uint32_t length_b = 1 + (lengths >> 4);
    p.max_length = std::max(length_a, length_b);
    p.min_distance = p.max_length;
    if (p.core_size < 2 * p.min_distance) {
        p.core_size = 2 * p.min_distance;
    }
    p.pspace_size = 1 + pspace % p.core_size;
    p.fixed_position = (flags & 1) != 0;
    p.position = static_cast<std::uint32_t>(p.min_distance + (pspace % (p.core_size - 2 * p.min_distance + 1)));
    redtrace::redcode_warrior a = read_warrior(in, length_a, static_cast<std::uint32_t>(p.core_size));
    redtrace::redcode_warrior b = read_warrior(in, length_b, static_cast<std::uint32_t>(p.core_size));
    a.has_pin = (flags & 2) != 0;
    a.pin = 1;
    b.has_pin = (flags & 12) != 0;
    b.pin = (flags & 4) != 0 ? 1 : 2;

    if (!redtrace::check_battle_parameters(p, true).ok() ||
        !redtrace::check_battle_warrior(a, p.core_size, p.max_length).ok() ||
        !redtrace::check_battle_warrior(b, p.core_size, p.max_length).ok()) {
        finding("the input was built to be valid but a check rejected it");
    }

    redtrace::pairing_workspace ws;
    const auto cycles = static_cast<std::size_t>(p.cycles);
    std::uint32_t rounds_seen = 0;
    std::vector<redtrace::round_outcome> outcomes;
    std::vector<std::vector<std::uint8_t>> codes_of[2];
    redtrace::round_observer observer = [&](std::uint32_t round, const redtrace::round_outcome& outcome,
                                            std::span<const std::uint8_t> codes_a,
                                            std::span<const std::uint8_t> codes_b) {
        outcomes.push_back(outcome);
        codes_of[0].emplace_back(codes_a.begin(), codes_a.end());
        codes_of[1].emplace_back(codes_b.begin(), codes_b.end());
        if (round != rounds_seen++ || codes_a.size() > cycles || codes_b.size() > cycles) {
            finding("a round's index or record length is out of order");
        }
        if (outcome.winner == redtrace::ROUND_TIE && (codes_a.size() != cycles || codes_b.size() != cycles)) {
            finding("a tie before the last cycle");
        }
        for (auto codes : {codes_a, codes_b}) {
            for (std::uint8_t code : codes) {
                if (code / 8 >= redtrace::OPCODE_COUNT || code % 8 >= redtrace::MODIFIER_COUNT) {
                    finding("an executed code outside the instruction set");
                }
            }
        }
        for (const redtrace::instruction& cell : ws.core.cells) {
            if (cell.a_value >= p.core_size || cell.b_value >= p.core_size) {
                finding("a core value outside the core");
            }
        }
        for (const redtrace::battle_side& side : ws.sides) {
            if (side.queue.count > p.max_processes) {
                finding("more processes than the limit");
            }
        }
    };
    redtrace::pairing_result result = redtrace::run_pairing(ws, p, a, 0, b, 1, 0, &observer);
    if (rounds_seen != p.rounds || result.wins_a + result.wins_b + result.ties != p.rounds) {
        finding("the pairing's tally does not add up to its rounds");
    }
    const redtrace::pairing_result plain = redtrace::bench::plain_pairing(p, a, b, 0);
    auto same_tally = [&plain](const redtrace::pairing_result& r) {
        return plain.wins_a == r.wins_a && plain.wins_b == r.wins_b && plain.ties == r.ties &&
               plain.executed == r.executed;
    };
    if (!same_tally(result)) {
        finding("the plain interpreter's tally or work differs");
    }
    // The same pairing untraced, untraced and profiled, and traced and profiled: each compiles a
    // loop of its own, and each must play as the plain interpreter does; both profiles must agree.
    {
        redtrace::pairing_workspace untraced_ws;
        if (!same_tally(redtrace::run_pairing(untraced_ws, p, a, 0, b, 1, 0, nullptr))) {
            finding("untraced play differs from the plain interpreter");
        }
        redtrace::warrior_profile profiles[2];
        redtrace::pairing_workspace profiled_ws;
        if (!same_tally(redtrace::run_pairing(profiled_ws, p, a, 0, b, 1, 0, nullptr, nullptr, profiles))) {
            finding("profiled play differs from the plain interpreter");
        }
        redtrace::warrior_profile traced_profiles[2];
        redtrace::pairing_workspace traced_ws;
        std::uint32_t traced_round = 0;
        redtrace::round_observer same_codes = [&](std::uint32_t round, const redtrace::round_outcome&,
                                                  std::span<const std::uint8_t> codes_a,
                                                  std::span<const std::uint8_t> codes_b) {
            traced_round = round + 1;
            if (round >= codes_of[0].size() ||
                !std::equal(codes_a.begin(), codes_a.end(), codes_of[0][round].begin(), codes_of[0][round].end()) ||
                !std::equal(codes_b.begin(), codes_b.end(), codes_of[1][round].begin(), codes_of[1][round].end())) {
                finding("traced and profiled play executes other codes");
            }
        };
        if (!same_tally(redtrace::run_pairing(traced_ws, p, a, 0, b, 1, 0, &same_codes, nullptr, traced_profiles)) ||
            traced_round != rounds_seen) {
            finding("traced and profiled play differs from the plain interpreter");
        }
        for (int k = 0; k < 2; ++k) {
            if (profiles[k].own != traced_profiles[k].own ||
                profiles[k].overwritten != traced_profiles[k].overwritten ||
                profiles[k].elsewhere != traced_profiles[k].elsewhere) {
                finding("the profiles of untraced and traced play differ");
            }
        }
    }
    for (std::uint32_t round = 0; round < rounds_seen; ++round) {
        redtrace::round_recording replayed;
        if (!redtrace::replay_round(p, a, b, 0, round, replayed).ok()) {
            finding("a round played cannot be replayed");
        }
        const redtrace::round_outcome& outcome = outcomes[round];
        if (replayed.winner != outcome.winner || replayed.executed[0] != outcome.executed[0] ||
            replayed.executed[1] != outcome.executed[1]) {
            finding("the replayed round's outcome or counts differ");
        }
        std::vector<std::uint8_t> replayed_codes[2];
        for (const redtrace::round_step& step : replayed.steps) {
            replayed_codes[step.side].push_back(step.code);
        }
        if (replayed_codes[0] != codes_of[0][round] || replayed_codes[1] != codes_of[1][round]) {
            finding("the replayed round's executed codes differ");
        }
    }
    for (const auto& space : ws.pspace) {
        for (std::uint16_t value : space) {
            if (value >= p.core_size) {
                finding("a P-space value outside the core");
            }
        }
    }
    return 0;
}
