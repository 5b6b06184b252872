// The run's record: what is written reads back the same, and a damaged record is refused with
// the member it concerns.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runrecord/run_record.h"

namespace redtrace {
namespace {

// A consistent record whose values are hard to carry through JSON: the largest 64-bit seed,
// quotes, markup and bytes beyond ASCII. Tests change copies of it or search its text for exact
// members, so a new value here can alter what they expect.
run_record sample_record()
{
    run_record r;
    r.has_files = true;
    r.parameters.rounds = 4;
    // A double can't hold 2^64 - 1, so a reader that parsed numbers as floating point would give
    // back another seed.
    r.parameters.seed = UINT64_MAX;
    r.parameters.fixed_position = true;
    r.parameters.position = 4000;
    r.parameters.pspace_size = 500;
    // With one challenger, warrior 0 meets the other two and they don't meet each other, which is
    // why there are two pairings below and not three.
    r.challengers = 1;
    r.has_out = true;
    r.out = "runs/\"one\"";
    r.has_shard = true;
    // The index comes first, then the count: index 2 is the last one allowed for 3 shards.
    r.shard = {2, 3};
    const char* const files[] = {"w0.red", "w1.red", "w2.red"};
    // The names with a number are split into two literals because a hex escape takes in as many
    // hex digits as follow. Written in one piece, the 1 or 2 would become part of the escape.
    const char* const names[] = {"</script><img src=x onerror=alert(1)>",
                                 "W\xC3\xA9"
                                 "1",
                                 "W\xC3\xA9"
                                 "2"};
    const char* const traces[] = {"0-w.trc", "1-w.trc", "2-w.trc"};
    for (std::uint64_t k = 0; k < 3; ++k) {
        run_warrior& w = r.warriors.emplace_back();
        w.file = files[k];
        w.name = names[k];
        w.has_author = k == 1;
        // The text is set on all three warriors but flagged only on the second, so the flag and
        // not the text says whether there is an author.
        w.author = "A. Author";
        w.trace = traces[k];
        w.sha256 = std::string(64, static_cast<char>('a' + k));
    }
    r.warriors[0].has_load_file_text = true;
    r.warriors[0].load_file_text = ";redcode-94\n;name \"x\"\nORG 0\nMOV.I $0, $1\nEND\n";
    // Each pairing adds up to the 4 rounds: 1 + 2 + 1 and 0 + 0 + 4.
    r.pairings = {{0, 1, 1, 2, 1}, {0, 2, 0, 0, 4}};
    r.has_rounds_log = true;
    r.rounds_log = ROUNDS_LOG_NAME;
    for (const run_pairing& p : r.pairings) {
        // Warrior 0 ends with 1 win, 2 losses and 5 ties, warrior 1 with 2, 1 and 1, and warrior 2
        // with 4 ties. The messages expected further down quote some of these numbers.
        add_pairing_totals(r.warriors[p.a].totals, r.warriors[p.b].totals, p.wins_a, p.wins_b, p.ties);
    }
    r.run = run_identifier(r);
    // The two pairings of 4 rounds of 80000 cycles make 640000 cycles. This count is above that
    // and still accepted, as a cycle can execute more than one instruction.
    r.executed = 1'000'000;
    return r;
}

// Takes the record through all eight combinations of files, shard and rounds log, then once more
// with spread positions.
TEST(RunRecord, WrittenRecordReadsBackTheSame)
{
    run_record written = sample_record();
    for (bool has_files : {true, false}) {
        for (bool has_shard : {true, false}) {
            // A record written before run folders kept their rounds log names none, and reads.
            for (bool has_rounds_log : {true, false}) {
                written.has_files = has_files;
                written.has_shard = has_shard;
                written.has_rounds_log = has_rounds_log;
                std::string text = format_run_record(written);
                run_record read;
                ASSERT_TRUE(parse_run_record(text, read).ok()) << text;
                // Comparing the second text with the first covers every member that is written,
                // without a comparison for each field.
                EXPECT_EQ(format_run_record(read), text);
                EXPECT_EQ(read.warriors[0].name, written.warriors[0].name);
                EXPECT_EQ(read.parameters.seed, UINT64_MAX);
                EXPECT_EQ(read.has_files, has_files);
                EXPECT_EQ(read.has_shard, has_shard);
                // The rounds log is written only along with the files, so with has_files off the
                // flag is lost on the way and reads back as false.
                EXPECT_EQ(read.has_rounds_log, has_files && has_rounds_log);
                EXPECT_EQ(text.find("\"rounds_log\":\"rounds.csv\"") != std::string::npos, has_files && has_rounds_log);
                // The load-file text is a member of battle.json only.
                EXPECT_EQ(read.warriors[0].has_load_file_text, has_files);
                EXPECT_EQ(read.warriors[0].load_file_text, has_files ? written.warriors[0].load_file_text : "");
                EXPECT_FALSE(read.warriors[1].has_load_file_text);
            }
        }
    }
    // A fixed position and the spread rule exclude each other, so the fixed one has to be switched
    // off first.
    written.parameters.fixed_position = false;
    written.parameters.positions = position_rule::spread;
    const std::string text = format_run_record(written);
    run_record read;
    ASSERT_TRUE(parse_run_record(text, read).ok()) << text;
    EXPECT_EQ(read.parameters.positions, position_rule::spread);
    EXPECT_EQ(format_run_record(read), text);
}

// Checks both directions: values that say where a run was kept or which part was played leave the
// identifier alone, and every row of the table must change it.
TEST(RunRecord, IdentifierIgnoresFilesFolderAndShardButNotThePlay)
{
    const run_record base = sample_record();
    run_record same = base;
    same.warriors[0].file = "elsewhere/other.red";
    same.out = "other";
    same.shard = {0, 5};
    EXPECT_EQ(run_identifier(same), run_identifier(base));
    // One row for each value that changes the play.
    struct change {
        const char* what;
        void (*apply)(run_record&);
    };
    // Some of these records would be refused by the reader, such as the one that drops a warrior
    // its pairings still name. That does no harm here, because only the identifier is computed and
    // nothing is parsed.
    const change changes[] = {
        {"rounds", [](run_record& r) { r.parameters.rounds += 1; }},
        {"core_size", [](run_record& r) { r.parameters.core_size += 1; }},
        {"cycles", [](run_record& r) { r.parameters.cycles += 1; }},
        {"max_processes", [](run_record& r) { r.parameters.max_processes += 1; }},
        {"max_length", [](run_record& r) { r.parameters.max_length += 1; }},
        {"min_distance", [](run_record& r) { r.parameters.min_distance += 1; }},
        {"pspace_size", [](run_record& r) { r.parameters.pspace_size += 1; }},
        {"seed", [](run_record& r) { r.parameters.seed = 1; }},
        {"position", [](run_record& r) { r.parameters.position += 1; }},
        {"random position", [](run_record& r) { r.parameters.fixed_position = false; }},
        {"spread positions",
         [](run_record& r) {
             r.parameters.fixed_position = false;
             r.parameters.positions = position_rule::spread;
         }},
        {"load files", [](run_record& r) { r.load_file = true; }},
        {"challengers", [](run_record& r) { r.challengers = 2; }},
        {"round robin", [](run_record& r) { r.challengers = 0; }},
        {"a warrior's file", [](run_record& r) { r.warriors[2].sha256 = std::string(64, 'f'); }},
        {"warriors in another order", [](run_record& r) { std::swap(r.warriors[0], r.warriors[1]); }},
        {"a warrior fewer", [](run_record& r) { r.warriors.pop_back(); }},
    };
    for (const change& c : changes) {
        // Each change starts from a fresh copy, so a row can't pass on the strength of an earlier
        // one.
        run_record other = base;
        c.apply(other);
        EXPECT_NE(run_identifier(other), run_identifier(base)) << c.what;
    }
}

TEST(RunRecord, DamagedRecordsAreRefusedNamingTheMember)
{
    const std::string good = format_run_record(sample_record());
    // Replaces the first occurrence in the good text. If the text isn't there, the expectation
    // fails; otherwise a change in the written format would leave a row testing an undamaged
    // record. The early return avoids calling replace with npos, which throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // A null message means that only the error code is checked, for rows where the wording isn't
    // pinned down.
    struct bad_case {
        std::string text;
        error_code code;
        const char* message;
    };
    // Limits come from the sample: with three warriors, 3 challengers are too many and a pairing
    // may name only 0 to 2. Names that climb out of the folder are refused by their form, before
    // any file is looked for. The rows on positions cover an unknown rule and a known one that
    // clashes with a fixed position.
    const bad_case cases[] = {
        {"[]", error_code::run_record_bad, "the record: not a JSON object"},
        {good.substr(0, good.size() / 2), error_code::json_syntax, nullptr},
        {replaced("\"rounds\":4", "\"rounds\":-4"), error_code::run_record_bad,
         "parameters.rounds: not a whole number from 0 to 2147483647"},
        {replaced("\"rounds\":4", "\"rounds\":0"), error_code::run_record_bad, nullptr},
        {replaced("\"core_size\":8000", "\"core_size\":\"8000\""), error_code::run_record_bad,
         "parameters.core_size: not a number"},
        {replaced(",\"seed\":18446744073709551615", ""), error_code::run_record_bad, "parameters.seed: missing"},
        {replaced("\"challengers\":1", "\"challengers\":3"), error_code::run_record_bad,
         "parameters.challengers: more than the warriors allow"},
        {replaced("\"index\":2,\"count\":3", "\"index\":3,\"count\":3"), error_code::run_record_bad,
         "shard: the index is not below the count"},
        {replaced("\"trace\":\"1-w.trc\"", "\"trace\":\"../../etc/passwd\""), error_code::run_record_bad,
         "warriors[1].trace: not a file name in the run's folder"},
        {replaced("\"trace\":\"1-w.trc\"", "\"trace\":\"..\""), error_code::run_record_bad,
         "warriors[1].trace: not a file name in the run's folder"},
        {replaced("\"rounds_log\":\"rounds.csv\"", "\"rounds_log\":\"../rounds.csv\""), error_code::run_record_bad,
         "rounds_log: not a file name in the run's folder"},
        {replaced("\"rounds_log\":\"rounds.csv\"", "\"rounds_log\":7"), error_code::run_record_bad,
         "rounds_log: not a string"},
        {replaced(std::string(64, 'c'), std::string(64, 'C')), error_code::run_record_bad,
         "warriors[2].sha256: not a SHA-256 in lower-case hex"},
        {replaced("{\"a\":0,\"b\":2", "{\"a\":0,\"b\":3"), error_code::run_record_bad,
         "pairings[1].b: not a whole number from 0 to 2"},
        {replaced("{\"a\":0,\"b\":2", "{\"a\":2,\"b\":2"), error_code::run_record_bad,
         "pairings[1]: a warrior paired with itself"},
        {replaced("\"position\":4000", "\"position\":null,\"positions\":\"everywhere\""), error_code::run_record_bad,
         "parameters.positions: not \"all\", \"spread\" or null"},
        {replaced("\"position\":4000", "\"position\":4000,\"positions\":\"spread\""), error_code::run_record_bad,
         "parameters: a fixed position and --positions spread exclude each other: give one of them"},
    };
    for (const bad_case& c : cases) {
        run_record read;
        status s = parse_run_record(c.text, read);
        EXPECT_EQ(s.code, c.code) << c.text;
        // The guard is needed because a std::string can't be compared with a null pointer.
        if (c.message != nullptr) {
            EXPECT_EQ(s.message, c.message) << c.text;
        }
    }
}

// Unlike text that doesn't parse, a file that can't be read has its own code, and the message must
// name the path so that the user can find it.
TEST(RunRecord, UnreadableFileIsNamed)
{
    run_record read;
    status s = read_run_record("/nonexistent/battle.json", read);
    EXPECT_EQ(s.code, error_code::run_record_unreadable);
    EXPECT_NE(s.message.find("/nonexistent/battle.json"), std::string::npos);
}

}  // namespace
}  // namespace redtrace

namespace redtrace {
namespace {

// sample_record with listings and profiles: from source, from a load file, and none.
run_record profiled_record()
{
    // Built on sample_record, so its pairings and totals hold here too. The profiles add up to 3 +
    // 40 + 12 + 5 = 60 for warrior 0 and 0 for warrior 1, numbers that the tests of counts build
    // on.
    run_record r = sample_record();
    run_warrior& source = r.warriors[0];
    source.has_listing = true;
    // An index into the listing, so with two instructions 1 is the largest value allowed.
    source.start = 1;
    // Each entry gives the instruction, whether it has a source, the source line's number and its
    // text. The quotes and the tab are there to be escaped in JSON.
    source.listing = {{"SPL.B $2, $0", true, 4, "start  spl 2 ; <b>\"x\""}, {"MOV.I $0, $1", true, 7, "\tmov 0, 1"}};
    source.has_profile = true;
    // There must be exactly one count for each instruction of the listing.
    source.profile.own = {3, 40};
    source.profile.elsewhere = 12;
    source.profile.overwritten = 5;
    run_warrior& loaded = r.warriors[1];
    loaded.has_listing = true;
    loaded.listing = {{"DAT.F #0, #0", false, 0, ""}};
    loaded.has_profile = true;
    loaded.profile.own = {0};
    return r;
}

TEST(RunRecord, ListingsAndProfilesReadBackTheSame)
{
    const run_record written = profiled_record();
    const std::string text = format_run_record(written);
    EXPECT_NE(text.find("\"start\":1,\"listing\":[{\"text\":\"SPL.B $2, $0\",\"line\":4,\"source\":\"start  spl 2 ; "
                        "<b>\\\"x\\\"\"},{\"text\":\"MOV.I $0, $1\",\"line\":7,\"source\":\"\\u0009mov 0, 1\"}],"
                        "\"profile\":{\"own\":[3,40],\"elsewhere\":12,\"overwritten\":5}"),
              std::string::npos)
        << text;
    run_record read;
    ASSERT_TRUE(parse_run_record(text, read).ok()) << text;
    EXPECT_EQ(format_run_record(read), text);
    EXPECT_TRUE(read.warriors[0].listing[1].has_source);
    // A listing from a load file has no source lines, and the members are left out of the text
    // rather than written empty.
    EXPECT_FALSE(read.warriors[1].listing[0].has_source);
    EXPECT_FALSE(read.warriors[2].has_listing);
    EXPECT_FALSE(read.warriors[2].has_profile);
}

// The member is cut out of the text with its leading comma, so that the JSON stays valid. Its
// absence must count as 0 and not disturb the counts next to it.
TEST(RunRecord, AProfileWithoutOverwrittenReadsAsNoneOverwritten)
{
    // Records written before own cells were told from overwritten ones.
    std::string text = format_run_record(profiled_record());
    const std::string member = ",\"overwritten\":5";
    const std::size_t at = text.find(member);
    ASSERT_NE(at, std::string::npos) << text;
    text.erase(at, member.size());
    run_record read;
    ASSERT_TRUE(parse_run_record(text, read).ok()) << text;
    EXPECT_EQ(read.warriors[0].profile.overwritten, 0u);
    EXPECT_EQ(read.warriors[0].profile.elsewhere, 12u);
    EXPECT_EQ(read.warriors[0].profile.own, (std::vector<std::uint64_t>{3, 40}));
}

TEST(RunRecord, DamagedListingsAndProfilesAreRefusedNamingTheMember)
{
    const std::string good = format_run_record(profiled_record());
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Each row breaks one rule between members or one type. Cutting the 3 from own leaves one
    // count for two instructions, and a start of 2 is past the last index. A line number without
    // its source text is refused too, so the two go together.
    const std::pair<std::string, const char*> cases[] = {
        {replaced("\"start\":1", "\"start\":2"), "warriors[0].start: not a whole number from 0 to 1"},
        {replaced("\"own\":[3,", "\"own\":["), "warriors[0].profile.own: not one count per instruction of the listing"},
        {replaced("\"own\":[3,", "\"own\":[-3,"),
         "warriors[0].profile.own[0]: not a whole number from 0 to 18446744073709551615"},
        {replaced("\"elsewhere\":12", "\"elsewhere\":null"), "warriors[0].profile.elsewhere: not a number"},
        {replaced("\"overwritten\":5", "\"overwritten\":\"5\""), "warriors[0].profile.overwritten: not a number"},
        {replaced("\"overwritten\":5", "\"overwritten\":1.5"),
         "warriors[0].profile.overwritten: not a whole number from 0 to 18446744073709551615"},
        {replaced("\"listing\":[{\"text\":\"DAT.F #0, #0\"}]", "\"listing\":[]"),
         "warriors[1].listing: not 1 to 65536 instructions"},
        {replaced("{\"text\":\"DAT.F #0, #0\"}", "\"DAT.F #0, #0\""), "warriors[1].listing[0]: not an object"},
        {replaced("\"line\":7,\"source\":\"\\u0009mov 0, 1\"", "\"line\":7"), "warriors[0].listing[1].source: missing"},
        {replaced("\"profile\":{\"own\":[0]", "\"profile\":{\"own\":{}"), "warriors[1].profile.own: not an array"},
    };
    for (const auto& [text, message] : cases) {
        run_record read;
        status s = parse_run_record(text, read);
        // In these rows the JSON itself stays well formed, so the code is the record's and not
        // that of a syntax error.
        EXPECT_EQ(s.code, error_code::run_record_bad) << text;
        EXPECT_EQ(s.message, message) << text;
    }
}

// Counts no played run can hold, each refused with the member that says so; the sums are
// checked without wrapping (a count of 2^64 - 1 beside others, profiles adding up past 2^64).
TEST(RunRecord, CountsThatCannotBeAreRefusedNamingTheMember)
{
    // Changes the record before it is written, not its text, so that large counts can be set
    // directly.
    struct bad_counts {
        const char* what;
        void (*apply)(run_record&);
        const char* message;
    };
    // Shows the order of the checks and their arithmetic. Five ties in a pairing also upset the
    // totals, yet the pairing is reported, so it is checked first. UINT64_MAX wins plus 5 ties
    // would wrap to 4, the right number of rounds. With own[1] at UINT64_MAX - 20, warrior 0's
    // counts reach exactly 2^64 - 1 and fit, so only the 100 of warrior 1 overflows. When all
    // three warriors have profiles, their sum of 60 + 7 = 67 must equal executed; with one missing
    // it may be less.
    const bad_counts cases[] = {
        {"a warrior's wins of 2^64 - 1", [](run_record& r) { r.warriors[0].totals.wins = UINT64_MAX; },
         "warriors[0].wins: 18446744073709551615, not the 1 its pairings add up to"},
        {"losses", [](run_record& r) { r.warriors[1].totals.losses += 1; },
         "warriors[1].losses: 2, not the 1 its pairings add up to"},
        {"ties", [](run_record& r) { r.warriors[2].totals.ties = 0; },
         "warriors[2].ties: 0, not the 4 its pairings add up to"},
        {"a score off the rule", [](run_record& r) { r.warriors[0].totals.score += 1; },
         "warriors[0].score: 9, not the score of its wins and ties"},
        {"a pairing of more rounds than the run's", [](run_record& r) { r.pairings[1].ties = 5; },
         "pairings[1]: wins_a + wins_b + ties is not the run's 4 rounds"},
        {"a pairing whose wins wrap to the rounds",
         [](run_record& r) {
             r.pairings[1].wins_a = UINT64_MAX;
             r.pairings[1].ties = 5;
         },
         "pairings[1]: wins_a + wins_b + ties is not the run's 4 rounds"},
        {"profiles that count more than was executed",
         [](run_record& r) { r.warriors[0].profile.elsewhere = 1'000'000; },
         "executed: 1000000, not the 1000048 instructions the warriors' profiles count"},
        {"profiles of every warrior that count less",
         [](run_record& r) {
             r.warriors[2].has_profile = true;
             r.warriors[2].profile.own = {7};
         },
         "executed: 1000000, not the 67 instructions the warriors' profiles count"},
        {"a profile adding up past 2^64", [](run_record& r) { r.warriors[0].profile.own[1] = UINT64_MAX - 3; },
         "warriors[0].profile: its counts add up past 2^64 - 1"},
        {"profiles adding up past 2^64 together",
         [](run_record& r) {
             r.warriors[0].profile.own[1] = UINT64_MAX - 20;
             r.warriors[1].profile.own[0] = 100;
         },
         "executed: the warriors' profiles add up past 2^64 - 1"},
        {"more executed than the rounds can", [](run_record& r) { r.executed = UINT64_MAX; },
         "executed: 18446744073709551615, more than the record's 2 pairings of 4 rounds of 80000 cycles can execute"},
    };
    for (const bad_counts& c : cases) {
        run_record record = profiled_record();
        c.apply(record);
        run_record read;
        // Writing doesn't refuse impossible counts, which lets the test give them to the reader as
        // text.
        status s = parse_run_record(format_run_record(record), read);
        EXPECT_EQ(s.code, error_code::run_record_bad) << c.what;
        EXPECT_EQ(s.message, c.message) << c.what;
        // The check called on the record directly must give the same words as the reader, so that
        // both ways apply the same rules.
        EXPECT_EQ(check_run_record_counts(record).message, c.message) << c.what;
    }
    // The unchanged record passes, which shows that the refusals above come from the changes and
    // not from the record they start from.
    EXPECT_TRUE(check_run_record_counts(profiled_record()).ok());
}

}  // namespace
}  // namespace redtrace
