// The one check of the Redcode parameters: limits and wording for a source and for a battle.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/redcode_parameters.h"

namespace redtrace {
namespace {

// Each row starts from default-constructed parameters, applies change and runs check_parameters
// for the given use. Only the values a row alters can therefore break a limit.
struct parameter_case {
    const char* name;
    std::function<void(redcode_parameters&)> change;
    parameter_use use;
    std::string message;  // empty: accepted
};

TEST(RedcodeParameters, EachLimitWithItsToolsWording)
{
    // The wording exposes the defaults the rows lean on: a core of 8000 and a max length of 100.
    // Min distance 4001 fails because half of 8000 is 4000, and P-space 8001 fails because it
    // exceeds the core by one. Several limits are worded differently for a source and for a
    // battle, so the use matters even where the number is the same.
    const parameter_case cases[] = {
        {"defaults for a source", [](redcode_parameters&) {}, parameter_use::source, ""},
        {"defaults for a battle", [](redcode_parameters&) {}, parameter_use::traced_battle, ""},
        {"source core size 0", [](redcode_parameters& p) { p.core_size = 0; }, parameter_use::source,
         "core size 0 is outside 1 .. 65536"},
        {"battle core size 65537", [](redcode_parameters& p) { p.core_size = 65537; }, parameter_use::battle,
         "core size 65537 is not in 1 .. 65536"},
        {"source rounds 0", [](redcode_parameters& p) { p.rounds = 0; }, parameter_use::source, "rounds 0 is below 1"},
        {"source warriors 0", [](redcode_parameters& p) { p.warriors = 0; }, parameter_use::source,
         "warriors 0 is below 1"},
        {"battle ignores warriors", [](redcode_parameters& p) { p.warriors = 0; }, parameter_use::battle, ""},
        {"source min distance 0", [](redcode_parameters& p) { p.min_distance = 0; }, parameter_use::source, ""},
        {"battle min distance below max length", [](redcode_parameters& p) { p.min_distance = 99; },
         parameter_use::battle,
         "min distance 99 is less than the max length 100, so the warriors could overlap: give --min-distance from 100 "
         "to 4000, or leave it out"},
        {"battle min distance above half the core", [](redcode_parameters& p) { p.min_distance = 4001; },
         parameter_use::battle,
         "core size 8000 has no room for two warriors 4001 cells apart: give --min-distance 4000 or less"},
        {"battle max length above the core", [](redcode_parameters& p) { p.core_size = 50; }, parameter_use::battle,
         "a warrior of 100 instructions does not fit in a core of 50 cells: give --max-length 25 or less, or "
         "--core-size 200 or more"},
        {"battle max length above half the core",
         [](redcode_parameters& p) {
             // One warrior of 200 fits in 300 cells but two need 400, hence the advice of 300 / 2
             // = 150 or 2 * 200 = 400. Min distance 200 equals the max length, so it does not
             // break that limit, but it is above half the core as well. The row thus also fixes
             // that the length is reported first.
             p.core_size = 300;
             p.max_length = 200;
             p.min_distance = 200;
         },
         parameter_use::battle,
         "core size 300 has no room for two warriors of 200 instructions: give --max-length 150 or less, or "
         "--core-size 400 or more"},
        {"battle core too small for a larger one to help",
         [](redcode_parameters& p) {
             // Two warriors of 40000 would need 80000 cells, above the core limit of 65536. The
             // message must then offer only a shorter warrior, 100 / 2 = 50.
             p.core_size = 100;
             p.max_length = 40000;
         },
         parameter_use::battle,
         "a warrior of 40000 instructions does not fit in a core of 100 cells: give --max-length 50 or less"},
        {"battle core of one cell",
         [](redcode_parameters& p) {
             // Half of one cell rounds down to 0, which is no valid max length, so the only advice
             // left is a larger core.
             p.core_size = 1;
             p.max_length = 1;
         },
         parameter_use::battle,
         "core size 1 has no room for two warriors of 1 instruction: give --core-size 2 or more"},
        {"source P-space above core", [](redcode_parameters& p) { p.pspace_size = 8001; }, parameter_use::source,
         "P-space size 8001 is outside 1 .. 8000"},
        {"battle P-space above core", [](redcode_parameters& p) { p.pspace_size = 8001; }, parameter_use::battle,
         "P-space size 8001 is larger than the core size 8000: give --pspace-size 8000 or less, or leave it out"},
        {"traced cycles", [](redcode_parameters& p) { p.cycles = 80001; }, parameter_use::traced_battle,
         "cycles 80001 cannot be traced, as a trace record holds at most 80000 codes: give --cycles 80000 or less"},
        {"untraced cycles", [](redcode_parameters& p) { p.cycles = 80001; }, parameter_use::battle, ""},
        {"battle processes", [](redcode_parameters& p) { p.max_processes = (1 << 24) + 1; }, parameter_use::battle,
         "max processes 16777217 is not in 1 .. 16777216"},
        {"source processes unbounded", [](redcode_parameters& p) { p.max_processes = 1LL << 40; },
         parameter_use::source, ""},
        {"battle max length 0, the first broken limit",
         [](redcode_parameters& p) {
             // With both at 0 the min distance is not below the max length, so the range of the
             // max length is what gets reported.
             p.max_length = 0;
             p.min_distance = 0;
         },
         parameter_use::battle, "max length 0 is not in 1 .. 65536"},
    };
    for (const parameter_case& c : cases) {
        // Built anew for each row, so that no change carries over into the next.
        redcode_parameters p;
        c.change(p);
        const status s = check_parameters(p, c.use);
        EXPECT_EQ(s.message, c.message) << c.name;
        // The code is derived from the expected message: a row with text must fail with
        // bad_parameters, and a row without must give ok.
        EXPECT_EQ(s.code, c.message.empty() ? error_code::ok : error_code::bad_parameters) << c.name;
    }
}

TEST(RedcodeParameters, PspaceZeroIsTheDefaultForTheCore)
{
    redcode_parameters p;
    // The default core of 8000 is divisible by 16, and 8000 / 16 = 500.
    EXPECT_EQ(effective_pspace_size(p), 500);
    p.core_size = 55;  // 5 x 11: no divisor above 16 but itself
    EXPECT_EQ(effective_pspace_size(p), 1);
    // A size set by hand is returned as it is, even though 7 does not divide 55.
    p.pspace_size = 7;
    EXPECT_EQ(effective_pspace_size(p), 7);
    // Back to 0, which asks for the default. A core of 0 has no divisor to pick, and the result
    // must still be 1.
    p.pspace_size = 0;
    p.core_size = 0;
    EXPECT_EQ(effective_pspace_size(p), 1);
}

}  // namespace
}  // namespace redtrace
