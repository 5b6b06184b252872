// Small battles with known outcomes: rounds, pairings with P-space, tournaments and their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "battle/pairing.h"
#include "battle/tournament.h"
#include "common/names.h"
#include "common/pspace.h"
#include "tests/battle/instruction_text.h"

namespace redtrace {
namespace {

// Builds warriors from instruction text, plays them through run_pairing or run_tournament, and
// compares winners, executed codes, P-space and records with outcomes worked out by hand. The
// pairing tests go through play, whose observer gathers the rounds in order; the tournament tests
// that look at records pass a sink that gathers them pairing by pairing. A test that needs P-space
// afterwards hands play its own workspace, because that state stays there once the battle is over.
// Other tests check position drawing, parameter limits and the default P-space size directly.
// Warrior text is parsed for a core size, 8000 unless given, which must match the core of the
// battle.
redcode_warrior make_warrior(std::initializer_list<const char*> lines, std::uint32_t core_size = 8000,
                             std::uint32_t start = 0)
{
    redcode_warrior w;
    for (const char* line : lines) {
        w.code.push_back(test::parse_instruction(line, core_size));
    }
    w.start = start;
    return w;
}

// With the position fixed at 4000, half of an 8000-cell core, no random draw takes part: an
// outcome follows from the two programs, the cycle limit and who moves first. Tests that stay well
// below 4000 cycles also keep an imp from reaching its opponent.
battle_parameters small_parameters(std::uint32_t rounds, std::uint32_t cycles)
{
    battle_parameters p;
    p.rounds = rounds;
    p.cycles = cycles;
    p.position = 4000;
    p.fixed_position = true;
    return p;
}

// What one round left behind. Index 0 belongs to the first warrior given to play and index 1 to
// the second, whichever of them moved first. The codes are copied because the observer receives
// spans, which do not own their data.
struct recorded_round {
    round_outcome outcome;
    std::vector<std::uint8_t> codes[2];
};

// Plays one pairing as warriors 0 and 1 under pairing number 0 and returns its rounds. The
// optional result receives the totals; the optional workspace lets the caller inspect P-space and
// both sides afterwards.
std::vector<recorded_round> play(const redcode_warrior& a, const redcode_warrior& b, const battle_parameters& p,
                                 pairing_result* result = nullptr, pairing_workspace* workspace = nullptr)
{
    std::vector<recorded_round> rounds;
    round_observer observer = [&](std::uint32_t round, const round_outcome& outcome,
                                  std::span<const std::uint8_t> codes_a, std::span<const std::uint8_t> codes_b) {
        // The number of rounds gathered so far is the number expected next, so a skipped, repeated
        // or reordered round fails here.
        EXPECT_EQ(round, rounds.size());
        recorded_round r;
        r.outcome = outcome;
        r.codes[0].assign(codes_a.begin(), codes_a.end());
        r.codes[1].assign(codes_b.begin(), codes_b.end());
        rounds.push_back(r);
    };
    pairing_workspace local;
    // The local workspace dies with this call, so a test that reads P-space has to supply one that
    // outlives it.
    pairing_workspace& ws = workspace != nullptr ? *workspace : local;
    pairing_result r = run_pairing(ws, p, a, 0, b, 1, 0, &observer);
    if (result != nullptr) {
        *result = r;
    }
    return rounds;
}

// Codes combine opcode and modifier but not addressing modes, so one constant covers an
// instruction whatever its operands are.
const std::uint8_t DAT_F = exec_code(0, 0);
const std::uint8_t MOV_I = EXEC_MOV_I;

TEST(Battle, DatFirstLosesInOneTurnAndTheOtherRecordIsEmpty)
{
    redcode_warrior dat = make_warrior({"DAT.F $0, $0"});
    redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    pairing_result result;
    std::vector<recorded_round> rounds = play(dat, imp, small_parameters(2, 1000), &result);
    ASSERT_EQ(rounds.size(), 2u);
    // Round 0: the DAT moves first and dies before the imp's first turn.
    EXPECT_EQ(rounds[0].outcome.winner, 1);
    EXPECT_EQ(rounds[0].codes[0], std::vector<std::uint8_t>{DAT_F});
    EXPECT_TRUE(rounds[0].codes[1].empty());
    // Round 1: the imp moves first, so it has executed once when the DAT dies.
    EXPECT_EQ(rounds[1].outcome.winner, 1);
    EXPECT_EQ(rounds[1].codes[0], std::vector<std::uint8_t>{DAT_F});
    EXPECT_EQ(rounds[1].codes[1], std::vector<std::uint8_t>{MOV_I});
    EXPECT_EQ(result.wins_b, 2u);
    // Round 0 executes one instruction and round 1 executes two, which makes 3 for both warriors
    // together.
    EXPECT_EQ(result.executed, 3u);
}

// The cycle limit counts turns per warrior, not turns shared by the two: with 7 cycles each record
// holds 7 codes. At 5000 cycles each imp walks past the other's starting cell at distance 4000,
// but finds the same MOV.I there and carries on.
TEST(Battle, TwoImpsTieAfterExactlyCyclesTurnsEach)
{
    redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    for (std::uint32_t cycles : {1u, 7u, 5000u}) {
        std::vector<recorded_round> rounds = play(imp, imp, small_parameters(1, cycles));
        ASSERT_EQ(rounds.size(), 1u);
        EXPECT_EQ(rounds[0].outcome.winner, ROUND_TIE);
        EXPECT_EQ(rounds[0].codes[0], std::vector<std::uint8_t>(cycles, MOV_I));
        EXPECT_EQ(rounds[0].codes[1], std::vector<std::uint8_t>(cycles, MOV_I));
    }
}

// The DJN counts its own B field down 3, 2, 1, 0 and jumps to itself while the result is not zero.
// On the third turn it falls through to the DIV, which takes that field as its divisor.
TEST(Battle, DivisionByZeroKillsTheDivider)
{
    // Three turns of counting down, then a division by the counter that has reached zero.
    redcode_warrior divider = make_warrior({"DJN.B $0, #3", "DIV.B $-1, $1"});
    redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    std::vector<recorded_round> rounds = play(divider, imp, small_parameters(1, 1000));
    ASSERT_EQ(rounds.size(), 1u);
    EXPECT_EQ(rounds[0].outcome.winner, 1);
    const std::uint8_t djn_b = exec_code(3, 2);
    const std::uint8_t div_b = exec_code(15, 2);
    // The fatal DIV is part of the record: an instruction is logged even when it kills its
    // process.
    EXPECT_EQ(rounds[0].codes[0], (std::vector<std::uint8_t>{djn_b, djn_b, djn_b, div_b}));
    // The divider moves first in round 0, so its fourth turn comes when the imp has had three.
    EXPECT_EQ(rounds[0].codes[1].size(), 3u);
}

// Records location 0 of every round into P-space: round r stores it at location r + 2, and
// location 1 counts the rounds. With `survive` the warrior then loops forever, otherwise it dies.
redcode_warrior pspace_recorder(bool survive)
{
    // The last two cells double as storage: the B field of cell 6 keeps the counter and that of
    // cell 7 the previous result. In round 1 the counter is read as 1, raised to 3 to address
    // location 3, then lowered to 2 and written back to location 1. Moving or inserting a line
    // shifts these relative addresses, so the operands must change with it.
    return make_warrior({
        "LDP.AB #1, $6",  // counter
        "LDP.AB #0, $6",  // last round's result
        "ADD.AB #2, $4",  // counter + 2: where to store it
        "STP.B $4, $3",
        "SUB.AB #1, $2",  // counter + 1
        "STP.B $1, #1",
        survive ? "JMP.B $0, $0" : "DAT.F $0, $0",
        "DAT.F $0, $0",
    });
}

// In a core of 8000, -1 is stored as 7999, which marks the first round. After that, location 0
// reads 0 after a loss, 1 after a win and 2 after a tie.
TEST(Battle, PspaceLocationZeroHoldsMinusOneThenThePreviousResult)
{
    redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    // Dies after eight turns of doing nothing; the recorder needs six.
    redcode_warrior slow_death = make_warrior({"NOP.F $0, $0", "NOP.F $0, $0", "NOP.F $0, $0", "NOP.F $0, $0",
                                               "NOP.F $0, $0", "NOP.F $0, $0", "NOP.F $0, $0", "DAT.F $0, $0"});
    struct {
        const char* name;
        bool survive;
        const redcode_warrior& opponent;
        std::vector<std::uint16_t> results;  // what location 0 held in rounds 0, 1, 2
    } cases[] = {
        {"dies every round", false, imp, {7999, 0, 0}},
        {"ties every round", true, imp, {7999, 2, 2}},
        {"wins every round", true, slow_death, {7999, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pairing_workspace ws;
        // 200 cycles are enough for the recorder's six storing turns and too few for the imp to
        // cross the 4000 cells between them, so the last instruction of the recorder alone decides
        // between dying and tying.
        play(pspace_recorder(c.survive), c.opponent, small_parameters(3, 200), nullptr, &ws);
        EXPECT_EQ(ws.pspace[0][1], 3u);
        // Locations 2 to 4 hold what rounds 0 to 2 saw. The result of the third round is not among
        // them, because no later round reads it.
        EXPECT_EQ(std::vector<std::uint16_t>(ws.pspace[0].begin() + 2, ws.pspace[0].begin() + 5), c.results);
    }
}

TEST(Battle, SamePinSharesPspaceButNotLocationZero)
{
    for (bool same_pin : {false, true}) {
        redcode_warrior a = pspace_recorder(true);
        redcode_warrior b = pspace_recorder(true);
        // Both warriors carry a pin in both passes; what changes is whether the numbers agree, 7
        // and 7 or 7 and 8.
        a.has_pin = b.has_pin = true;
        a.pin = 7;
        b.pin = same_pin ? 7 : 8;
        pairing_workspace ws;
        play(a, b, small_parameters(2, 100), nullptr, &ws);
        // Two rounds, each counting once per round; with one shared counter both read the same
        // value before either writes, so it also ends at 2, and the second space stays unused.
        EXPECT_EQ(ws.pspace[0][1], 2u);
        EXPECT_EQ(ws.pspace[1][1], same_pin ? 0u : 2u);
        // Location 2 is where round 0 saves its first look at location 0. A value of 7999
        // therefore proves that the second space was written, and 0 that it was left alone.
        EXPECT_EQ(ws.pspace[1][2], same_pin ? 0u : 7999u);
        // Sharing means that both sides point at the same storage, not that the contents are
        // copied between two spaces.
        EXPECT_EQ(ws.sides[0].pspace, same_pin ? ws.sides[1].pspace : ws.pspace[0].data());
        // Location 0 is read from the side instead of the space, so it stays separate for each
        // warrior even when the pins match. Both rounds tie, which leaves 2 on either side.
        EXPECT_EQ(ws.sides[0].result, 2u);
        EXPECT_EQ(ws.sides[1].result, 2u);
    }
}

// Two single DATs make the order visible: whoever moves first loses. Even rounds start with
// warrior 0 and odd ones with warrior 1, so round 1 is won by warrior 0.
TEST(Battle, FirstMoverAlternatesByRound)
{
    redcode_warrior dat = make_warrior({"DAT.F $0, $0"});
    std::vector<recorded_round> rounds = play(dat, dat, small_parameters(4, 100));
    ASSERT_EQ(rounds.size(), 4u);
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        // The first mover dies at once; the other has executed nothing and wins.
        int first = r % 2 == 0 ? 0 : 1;
        EXPECT_EQ(rounds[r].outcome.winner, 1 - first) << "round " << r;
        EXPECT_EQ(rounds[r].codes[first].size(), 1u);
        EXPECT_TRUE(rounds[r].codes[1 - first].empty());
    }
}

// A core of 300 with a minimum distance of 100 allows positions 100 to 200, since the gap must
// hold in both directions round the core. That is 101 values, so 2000 even draws would hit either
// end about 20 times.
TEST(Battle, RandomPositionsStayWithinTheLimitsAndFollowTheSeed)
{
    battle_parameters p;
    p.core_size = 300;
    p.min_distance = 100;
    for (std::uint64_t seed : {1ull, 2ull}) {
        p.seed = seed;
        splitmix64 g = pairing_generator(p.seed, 5);
        std::vector<std::uint32_t> seen;
        for (int k = 0; k < 2000; ++k) {
            std::uint32_t d = next_position(p, g, static_cast<std::uint32_t>(k));
            ASSERT_GE(d, 100u);
            ASSERT_LE(d, 200u);
            seen.push_back(d);
        }
        // A generator rebuilt from the same seed and pairing number must repeat the first
        // position, which is what makes a battle repeatable.
        splitmix64 again = pairing_generator(p.seed, 5);
        EXPECT_EQ(next_position(p, again, 0), seen[0]);
        // Reaching both ends shows that the range is inclusive; the bounds checks above would also
        // pass for a narrower one.
        EXPECT_NE(std::count(seen.begin(), seen.end(), 100u), 0);
        EXPECT_NE(std::count(seen.begin(), seen.end(), 200u), 0);
    }
    // Changing either the seed or the pairing number alone has to change the starting state.
    EXPECT_NE(pairing_generator(1, 5).state, pairing_generator(2, 5).state);
    EXPECT_NE(pairing_generator(1, 5).state, pairing_generator(1, 6).state);
}

// Passing both end iterators makes std::equal return false for different lengths, so a missing
// round counts as a difference instead of being read past the end.
bool same_rounds(const std::vector<round_record>& x, const std::vector<round_record>& y)
{
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const round_record& u, const round_record& v) {
        return u.position == v.position && u.first == v.first && u.winner == v.winner &&
               u.executed[0] == v.executed[0] && u.executed[1] == v.executed[1];
    });
}

// Challengers 0 and 1 against opponents 2 .. 4: each pairing (c, o) is run_pairing of c placed
// at 0 and o, with the pairing's number in challenger-then-opponent order, whatever the threads.
TEST(Tournament, BenchmarkPlaysEachChallengerAgainstEachOpponentInOrder)
{
    // Warrior 0 adds 4 to the B field of its cell 3 and then copies that DAT to where the field
    // points: cell 7 on the first pass, cell 11 on the second. Warrior 3 runs the same loop with a
    // step of 7, so its first copy lands on cell 10.
    std::vector<redcode_warrior> warriors = {
        make_warrior({"ADD.AB #4, $3", "MOV.I $2, @2", "JMP.B $-2, $0", "DAT.F #0, #0"}),
        make_warrior({"SPL.B $0, $0", "MOV.I $2, >-1", "JMP.B $-1, $0", "DAT.F $0, $0"}),
        make_warrior({"MOV.I $0, $1"}),
        make_warrior({"ADD.AB #7, $3", "MOV.I $2, @2", "JMP.B $-2, $0", "DAT.F #0, #0"}),
        make_warrior({"JMP.B $0, $0"}),
    };
    battle_parameters p;
    p.rounds = 12;
    p.cycles = 3000;
    p.seed = 3;
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> order = {{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}};
    // Indexed by thread count minus one, so that the two runs can be compared after the loop.
    std::vector<std::vector<round_record>> logged[2];
    for (unsigned threads : {1u, 2u}) {
        tournament_options options;
        options.threads = threads;
        // The first two warriors are the challengers and the other three the opponents, which
        // gives 2 * 3 = 6 pairings.
        options.challengers = 2;
        options.round_records = true;
        pairing_sink sink = [&](const pairing_result&, std::span<const unsigned char>, std::span<const unsigned char>,
                                std::span<const round_record> rounds) {
            // This appends without a lock, and the checks below use the pairing number as index.
            // The test therefore relies on sink calls coming one at a time and in pairing order,
            // also with two threads.
            logged[threads - 1].emplace_back(rounds.begin(), rounds.end());
            return status_ok();
        };
        tournament_result out;
        status st = run_tournament(warriors, p, options, sink, nullptr, out);
        ASSERT_TRUE(st.ok()) << st.message;
        ASSERT_EQ(out.pairings.size(), order.size());
        EXPECT_EQ(pairing_count(5, 2), 6u);
        std::set<int> winners;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const auto [c, o] = order[k];
            pairing_workspace ws;
            std::vector<round_record> direct;
            // The reference is a direct run with the same warrior numbers and with k as pairing
            // number. Since k takes part in placement, a runner that numbers pairings differently
            // shows up as different rounds.
            pairing_result expected = run_pairing(ws, p, warriors[c], c, warriors[o], o, k, nullptr, &direct);
            const pairing_result& got = out.pairings[k];
            EXPECT_EQ(got.a, c);
            EXPECT_EQ(got.b, o);
            EXPECT_EQ(got.wins_a, expected.wins_a) << "pairing " << k;
            EXPECT_EQ(got.wins_b, expected.wins_b) << "pairing " << k;
            EXPECT_EQ(got.ties, expected.ties) << "pairing " << k;
            EXPECT_TRUE(same_rounds(logged[threads - 1][k], direct)) << "pairing " << k;
            // Another pairing number places the opponent elsewhere: the check above sees placements.
            std::vector<round_record> renumbered;
            run_pairing(ws, p, warriors[c], c, warriors[o], o, k + 1, nullptr, &renumbered);
            EXPECT_FALSE(same_rounds(renumbered, direct)) << "pairing " << k;
            for (const round_record& r : direct) {
                // The round number comes from the element's address, so r has to stay a reference;
                // a copy would not lie inside the vector.
                EXPECT_EQ(r.first, static_cast<int>(&r - direct.data()) % 2);
                winners.insert(r.winner);
            }
        }
        // The case decides rounds both ways and by ties, so outcomes do depend on the order played.
        EXPECT_EQ(winners, (std::set<int>{ROUND_TIE, 0, 1}));
    }
    EXPECT_EQ(logged[0].size(), order.size());
    for (std::size_t k = 0; k < logged[0].size(); ++k) {
        EXPECT_TRUE(same_rounds(logged[0][k], logged[1][k])) << "pairing " << k;
    }
}

// With two warriors and two challengers no opponent is left, and the call must report that instead
// of succeeding with zero pairings.
TEST(Tournament, BenchmarkNeedsAnOpponent)
{
    std::vector<redcode_warrior> warriors = {make_warrior({"JMP.B $0, $0"}), make_warrior({"JMP.B $0, $0"})};
    battle_parameters p;
    tournament_options options;
    options.challengers = 2;
    tournament_result out;
    EXPECT_EQ(run_tournament(warriors, p, options, nullptr, nullptr, out).code, error_code::too_few_warriors);
}

// Without challengers set, four warriors meet pairwise: 4 * 3 / 2 = 6 pairings.
TEST(Tournament, TotalsAndRecordsDoNotDependOnThreads)
{
    std::vector<redcode_warrior> warriors = {
        make_warrior({"MOV.I $0, $1"}),
        make_warrior({"ADD.AB #4, $3", "MOV.I $2, @2", "JMP.B $-2, $0", "DAT.F #0, #0"}),
        make_warrior({"SPL.B $0, $0", "MOV.I $2, >-1", "JMP.B $-1, $0", "DAT.F $0, $0"}),
        make_warrior({"DAT.F $0, $0"}),
    };
    battle_parameters p;
    p.rounds = 5;
    p.cycles = 3000;
    std::vector<std::vector<unsigned char>> files[2];
    tournament_result results[2];
    for (unsigned threads : {1u, 2u}) {
        std::vector<std::vector<unsigned char>>& out = files[threads - 1];
        // One byte stream per warrior, cleared to the right count before the sink starts to index
        // it by warrior number.
        out.assign(warriors.size(), {});
        tournament_options options;
        options.threads = threads;
        options.traced = true;
        std::uint64_t handed = 0;
        pairing_sink sink = [&](const pairing_result& r, std::span<const unsigned char> a,
                                std::span<const unsigned char> b, std::span<const round_record>) {
            EXPECT_EQ(r.wins_a + r.wins_b + r.ties, p.rounds);
            ++handed;
            // A warrior's stream is the concatenation of its pairings in the order they are handed
            // over. Comparing the streams of both runs thus checks that order as well as the
            // bytes.
            out[r.a].insert(out[r.a].end(), a.begin(), a.end());
            out[r.b].insert(out[r.b].end(), b.begin(), b.end());
            return status_ok();
        };
        status st = run_tournament(warriors, p, options, sink, nullptr, results[threads - 1]);
        ASSERT_TRUE(st.ok()) << st.message;
        EXPECT_EQ(handed, 6u);
    }
    EXPECT_EQ(files[0], files[1]);
    ASSERT_EQ(results[0].pairings.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(results[0].pairings[k].wins_a, results[1].pairings[k].wins_a);
        EXPECT_EQ(results[0].pairings[k].ties, results[1].pairings[k].ties);
        EXPECT_EQ(results[0].pairings[k].executed, results[1].pairings[k].executed);
    }
    // The DAT loses every round it plays: 3 pairings of 5 rounds.
    EXPECT_EQ(results[0].totals[3].losses, 15u);
    EXPECT_EQ(results[0].totals[3].score, 0u);
    std::uint64_t score = 0;
    for (const warrior_totals& t : results[0].totals) {
        score += t.score;
        // A win counts 3 and a tie 1, so four wins and one tie score 13.
        EXPECT_EQ(t.score, 3 * t.wins + t.ties);
    }
    // The formula above would also hold if the totals were left at zero; this rules that out.
    EXPECT_GT(score, 0u);
}

// Each bad warrior differs from a working imp in one respect or has no code. Start 1 lies just
// past the single instruction, and 8000 is one more than the largest value in an 8000-cell core.
// The faulty warrior appears in either place, so checking the first one alone would not pass.
TEST(Tournament, RejectsWarriorsAndParametersOutsideTheLimits)
{
    redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    redcode_warrior empty;
    redcode_warrior bad_start = imp;
    bad_start.start = 1;
    redcode_warrior bad_value = imp;
    bad_value.code[0].b_value = 8000;
    redcode_warrior bad_opcode = imp;
    bad_opcode.code[0].word = make_word(18, 0, 0, 0);
    battle_parameters good;
    struct {
        const char* name;
        std::vector<redcode_warrior> warriors;
        battle_parameters p;
        error_code code;
    } cases[] = {
        {"one warrior", {imp}, good, error_code::too_few_warriors},
        {"empty warrior", {imp, empty}, good, error_code::bad_warrior},
        {"start outside", {imp, bad_start}, good, error_code::bad_warrior},
        {"value outside the core", {bad_value, imp}, good, error_code::bad_warrior},
        {"opcode 18", {imp, bad_opcode}, good, error_code::bad_warrior},
    };
    for (auto& c : cases) {
        tournament_result out;
        status st = run_tournament(c.warriors, c.p, {}, nullptr, nullptr, out);
        EXPECT_EQ(st.code, c.code) << c.name << ": " << st.message;
    }
    // Applies one change to a fresh copy of the defaults, so a failure can be traced to that
    // change and does not carry over into the next check.
    auto with = [&](auto change) {
        battle_parameters p = good;
        change(p);
        return check_battle_parameters(p, true).code;
    };
    // The unchanged defaults must pass, otherwise the rejections below would prove nothing.
    EXPECT_EQ(with([](battle_parameters&) {}), error_code::ok);
    // The limit of 80000 cycles depends on the second argument: the same 80001 is rejected with
    // true and accepted with false.
    EXPECT_EQ(with([](battle_parameters& p) { p.cycles = 80001; }), error_code::bad_parameters);
    EXPECT_EQ(check_battle_parameters(
                  [] {
                      battle_parameters p;
                      p.cycles = 80001;
                      return p;
                  }(),
                  false)
                  .code,
              error_code::ok);
    EXPECT_EQ(with([](battle_parameters& p) { p.min_distance = 99; }), error_code::bad_parameters);
    // A distance of 4001 cannot be kept in both directions: 8000 - 4001 leaves 3999 cells on the
    // other side.
    EXPECT_EQ(with([](battle_parameters& p) { p.min_distance = 4001; }), error_code::bad_parameters);
    EXPECT_EQ(with([](battle_parameters& p) { p.pspace_size = 8001; }), error_code::bad_parameters);
    EXPECT_EQ(with([](battle_parameters& p) {
                  p.fixed_position = true;
                  p.position = 99;
              }),
              error_code::bad_parameters);
    // A fixed position is measured both ways round the core. At 7900 there are 100 cells left
    // before the start of the first warrior, at 7901 there are 99.
    EXPECT_EQ(with([](battle_parameters& p) {
                  p.fixed_position = true;
                  p.position = 7900;
              }),
              error_code::ok);
    EXPECT_EQ(with([](battle_parameters& p) {
                  p.fixed_position = true;
                  p.position = 7901;
              }),
              error_code::bad_parameters);
    EXPECT_EQ(with([](battle_parameters& p) { p.core_size = 65537; }), error_code::bad_parameters);
}

// The expected sizes equal the core size divided by its smallest divisor of at least 16, and 1 if
// there is none. For 8001 that divisor is 21, as 1, 3, 7 and 9 are too small, which gives 381; for
// 17 it is 17 itself, which gives 1.
TEST(Parameters, DefaultPspaceSize)
{
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {8000, 500}, {55440, 3465}, {17, 1}, {1, 1}, {16, 1}, {18, 1}, {34, 2}, {8001, 381}, {65536, 4096}, {19 * 3, 3},
    };
    for (auto [core_size, size] : cases) {
        EXPECT_EQ(default_pspace_size(core_size), size) << core_size;
    }
}

}  // namespace
}  // namespace redtrace
