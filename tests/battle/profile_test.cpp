// Where warriors spend their cycles: the per-offset counts of profiled pairings and tournaments.
#include <gtest/gtest.h>

#include <initializer_list>
#include <numeric>
#include <random>
#include <vector>

#include "battle/pairing.h"
#include "battle/round.h"
#include "battle/tournament.h"
#include "common/names.h"
#include "tests/battle/instruction_text.h"

namespace redtrace {
namespace {

redcode_warrior make_warrior(std::initializer_list<const char*> lines)
{
    redcode_warrior w;
    for (const char* line : lines) {
        w.code.push_back(test::parse_instruction(line, 8000));
    }
    return w;
}

redcode_warrior random_warrior(std::mt19937& random, std::uint32_t core_size)
{
    redcode_warrior w;
    const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 12)(random);
    for (std::size_t k = 0; k < length; ++k) {
        const auto pick = [&](unsigned below) { return std::uniform_int_distribution<unsigned>(0, below - 1)(random); };
        // Mostly short jumps and moves so that the warriors live a while and wander.
        instruction cell;
        cell.word = make_word(pick(OPCODE_COUNT), pick(MODIFIER_COUNT), pick(MODE_COUNT), pick(MODE_COUNT));
        cell.a_value = static_cast<std::uint16_t>(pick(2) == 0 ? pick(16) : pick(core_size));
        cell.b_value = static_cast<std::uint16_t>(pick(2) == 0 ? pick(16) : pick(core_size));
        w.code.push_back(cell);
    }
    w.start = static_cast<std::uint32_t>(std::uniform_int_distribution<std::size_t>(0, length - 1)(random));
    return w;
}

battle_parameters parameters(std::uint32_t rounds, std::uint32_t cycles)
{
    battle_parameters p;
    p.rounds = rounds;
    p.cycles = cycles;
    return p;
}

std::uint64_t total(const warrior_profile& profile)
{
    return std::accumulate(profile.own.begin(), profile.own.end(), profile.overwritten + profile.elsewhere);
}

TEST(Profile, OwnOverwrittenAndElsewhereSumToWhatEachWarriorExecutedInEveryRandomPairing)
{
    std::mt19937 random(17);
    const battle_parameters p = parameters(6, 3000);
    pairing_workspace ws;
    for (std::uint64_t pairing = 0; pairing < 200; ++pairing) {
        SCOPED_TRACE("pairing " + std::to_string(pairing));
        const redcode_warrior a = random_warrior(random, 8000);
        const redcode_warrior b = random_warrior(random, 8000);
        std::vector<round_record> rounds;
        warrior_profile profiles[2];
        const pairing_result profiled = run_pairing(ws, p, a, 0, b, 1, pairing, nullptr, &rounds, profiles);
        std::uint64_t executed[2] = {};
        for (const round_record& r : rounds) {
            executed[0] += r.executed[0];
            executed[1] += r.executed[1];
        }
        ASSERT_EQ(profiles[0].own.size(), a.code.size());
        ASSERT_EQ(profiles[1].own.size(), b.code.size());
        EXPECT_EQ(total(profiles[0]), executed[0]);
        EXPECT_EQ(total(profiles[1]), executed[1]);
        // Counting changes nothing of the play.
        const pairing_result plain = run_pairing(ws, p, a, 0, b, 1, pairing, nullptr);
        EXPECT_EQ(plain.wins_a, profiled.wins_a);
        EXPECT_EQ(plain.wins_b, profiled.wins_b);
        EXPECT_EQ(plain.executed, profiled.executed);
    }
}

TEST(Profile, ALoopInItsOwnCodeIsNeverElsewhere)
{
    // ADD and JMP alternate for ever; the DAT after them is never executed.
    const redcode_warrior loop = make_warrior({"ADD.AB #3, $2", "JMP.A $-1, $0", "DAT.F $0, $0"});
    const redcode_warrior sitter = make_warrior({"JMP.A $0, $0"});
    const battle_parameters p = parameters(4, 1001);
    pairing_workspace ws;
    warrior_profile profiles[2];
    const pairing_result r = run_pairing(ws, p, loop, 0, sitter, 1, 0, nullptr, nullptr, profiles);
    EXPECT_EQ(r.ties, 4u);
    // 1001 turns a round: 501 ADD, 500 JMP.
    EXPECT_EQ(profiles[0].own, (std::vector<std::uint64_t>{4 * 501, 4 * 500, 0}));
    EXPECT_EQ(profiles[0].elsewhere, 0u);
    EXPECT_EQ(profiles[0].overwritten, 0u);
    EXPECT_EQ(profiles[1].own, (std::vector<std::uint64_t>{4 * 1001}));
    EXPECT_EQ(profiles[1].elsewhere, 0u);
}

TEST(Profile, ABombedOwnCellCountsAsOverwritten)
{
    // b copies its JMP.B over a's only cell, a JMP.A, and then sits on its JMP.B; a goes on
    // executing its own cell, which now holds b's instruction.
    const redcode_warrior sitter = make_warrior({"JMP.A $0, $0"});
    const redcode_warrior bomber = make_warrior({"MOV.I $1, $4000", "JMP.B $0, $0"});
    battle_parameters p = parameters(2, 500);
    p.fixed_position = true;
    p.position = 4000;
    pairing_workspace ws;
    warrior_profile profiles[2];
    const pairing_result r = run_pairing(ws, p, sitter, 0, bomber, 1, 0, nullptr, nullptr, profiles);
    EXPECT_EQ(r.ties, 2u);
    // Round 0 (a first): a's first turn runs its JMP.A, the other 499 the bomb. Round 1 (b
    // first): all 500 run the bomb.
    EXPECT_EQ(profiles[0].own, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(profiles[0].overwritten, 499u + 500u);
    EXPECT_EQ(profiles[0].elsewhere, 0u);
    EXPECT_EQ(profiles[1].own, (std::vector<std::uint64_t>{2, 2 * 499}));
    EXPECT_EQ(profiles[1].overwritten, 0u);
    EXPECT_EQ(profiles[1].elsewhere, 0u);
}

TEST(Profile, ChangedFieldsLeaveAnOwnInstructionOwn)
{
    // The DJN counts down its own B field and the ADD moves the MOV's B pointer: the words stay
    // those loaded, so every turn counts at its offset.
    const redcode_warrior counter = make_warrior({"ADD.AB #1, $1", "MOV.I $3, $10", "DJN.B $-2, #100"});
    const redcode_warrior sitter = make_warrior({"JMP.A $0, $0"});
    battle_parameters p = parameters(1, 90);
    p.fixed_position = true;
    p.position = 4000;
    pairing_workspace ws;
    warrior_profile profiles[2];
    run_pairing(ws, p, counter, 0, sitter, 1, 0, nullptr, nullptr, profiles);
    EXPECT_EQ(profiles[0].own, (std::vector<std::uint64_t>{30, 30, 30}));
    EXPECT_EQ(profiles[0].overwritten, 0u);
    EXPECT_EQ(profiles[0].elsewhere, 0u);
}

TEST(Profile, AnImpExecutesItsOwnCellOnceARound)
{
    const redcode_warrior imp = make_warrior({"MOV.I $0, $1"});
    const redcode_warrior sitter = make_warrior({"JMP.A $0, $0"});
    // As warrior a (at 0) and as warrior b (placed elsewhere every round).
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side == 0 ? "imp is a" : "imp is b");
        battle_parameters p = parameters(5, 700);
        p.fixed_position = false;
        p.seed = 99;
        pairing_workspace ws;
        warrior_profile profiles[2];
        if (side == 0) {
            run_pairing(ws, p, imp, 0, sitter, 1, 3, nullptr, nullptr, profiles);
        } else {
            run_pairing(ws, p, sitter, 0, imp, 1, 3, nullptr, nullptr, profiles);
        }
        EXPECT_EQ(profiles[side].own, (std::vector<std::uint64_t>{5}));
        EXPECT_EQ(profiles[side].elsewhere, 5u * 699);
        EXPECT_EQ(profiles[side].overwritten, 0u);
    }
}

TEST(Profile, AWarriorWhoseCellsWrapPastTheEndOfTheCoreIsCountedByOffset)
{
    // Checked parameters never place b across the end; a round placed by hand can: b at 7999
    // holds 7999 and 0, over a's only cell. Both processes then bounce between 7999 and 0.
    const redcode_warrior a = make_warrior({"DAT.F $0, $0"});
    const redcode_warrior b = make_warrior({"JMP.A $1, $0", "JMP.A $-1, $0"});
    battle_core core;
    core.size = 8000;
    core.max_processes = 8;
    core.pspace_size = 500;
    core.cells.resize(core.size);
    std::vector<std::uint16_t> pspace(2 * core.pspace_size, 0);
    battle_side sides[2];
    sides[0].pspace = pspace.data();
    sides[1].pspace = pspace.data() + core.pspace_size;
    std::vector<std::uint32_t> counts[2] = {std::vector<std::uint32_t>(2), std::vector<std::uint32_t>(3)};
    std::uint8_t* const no_codes[2] = {nullptr, nullptr};
    std::uint32_t* const count_into[2] = {counts[0].data(), counts[1].data()};
    const round_outcome outcome = run_round(core, sides, a, b, 7999, false, 9, no_codes, count_into);
    EXPECT_EQ(outcome.winner, ROUND_TIE);
    // a runs 0, 7999, 0, ... (its own cell, which b's second instruction has overwritten, then
    // elsewhere); b runs 7999, 0, 7999, ... (offsets 0, 1). The last entry counts the overwritten.
    EXPECT_EQ(counts[0], (std::vector<std::uint32_t>{0, 5}));
    EXPECT_EQ(counts[1], (std::vector<std::uint32_t>{5, 4, 0}));
}

TEST(Profile, TournamentSumsEachWarriorsPairingsWhateverTheThreads)
{
    std::mt19937 random(5);
    std::vector<redcode_warrior> warriors;
    for (int k = 0; k < 6; ++k) {
        warriors.push_back(random_warrior(random, 8000));
    }
    const battle_parameters p = parameters(3, 2000);
    std::vector<std::vector<warrior_profile>> seen;
    for (unsigned threads : {1u, 3u}) {
        for (std::uint32_t challengers : {0u, 2u}) {
            tournament_options options;
            options.threads = threads;
            options.profile = true;
            options.challengers = challengers;
            tournament_result result;
            ASSERT_TRUE(run_tournament(warriors, p, options, nullptr, nullptr, result).ok());
            ASSERT_EQ(result.profiles.size(), warriors.size());
            std::uint64_t sum = 0;
            for (std::size_t k = 0; k < warriors.size(); ++k) {
                EXPECT_EQ(result.profiles[k].own.size(), warriors[k].code.size());
                sum += total(result.profiles[k]);
            }
            EXPECT_EQ(sum, result.executed);
            if (threads == 1) {
                seen.push_back(result.profiles);
            } else {
                const std::vector<warrior_profile>& one = seen[challengers == 0 ? 0 : 1];
                for (std::size_t k = 0; k < warriors.size(); ++k) {
                    EXPECT_EQ(result.profiles[k].own, one[k].own);
                    EXPECT_EQ(result.profiles[k].elsewhere, one[k].elsewhere);
                    EXPECT_EQ(result.profiles[k].overwritten, one[k].overwritten);
                }
            }
        }
    }
}

}  // namespace
}  // namespace redtrace
