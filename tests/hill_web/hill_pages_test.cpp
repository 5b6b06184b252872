// The hill's pages over plain records and over a real store: warrior text shown as text, links
// and the lost rounds of a challenge played again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "hill/hill_details.h"
#include "hill/hill_queue.h"
#include "hill/hill_store.h"
#include "hill/hill_views.h"
#include "hill_web/hill_page_cache.h"
#include "hill_web/hill_page_hill.h"
#include "hill_web/hill_page_layout.h"
#include "hill_web/hill_page_warrior.h"
#include "hill_web/hill_replays.h"

namespace redtrace {
namespace {

// Holds all five characters that need escaping in HTML: both angle brackets, both kinds of quote
// and the ampersand.
const std::string HOSTILE = "<script>alert('x')</script>&\"";
const std::string HOSTILE_SHOWN = "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;";

// Settings shared by the page tests and the real store, with a small core and few rounds so that
// challenges play quickly. Later checks depend on the 20 rounds: they give the 2 * 20 lost rounds
// and make 20 the first round number out of range.
hill_settings open_hill(const std::string& name)
{
    hill_settings s;
    s.name = name;
    s.parameters.core_size = 800;
    s.parameters.cycles = 8000;
    s.parameters.max_processes = 800;
    s.parameters.max_length = 20;
    // Equal to the max length, the smallest distance at which two warriors of full length cannot
    // overlap.
    s.parameters.min_distance = 20;
    s.parameters.rounds = 20;
    s.size = 5;
    s.open = true;
    return s;
}

// Two warriors whose figures agree: 5, 3 and 2 of 10 rounds for 7 against 9 are the shares 50, 30
// and 20, and warrior 9 has the first two swapped. Markup in the hill's name lets the same board
// serve the link test.
hill_board hostile_board()
{
    hill_board board;
    board.settings = open_hill("h<i>ll");
    board.standings = {{1, 7, HOSTILE, HOSTILE, HOSTILE, 60.0, 2, 50.0, 30.0, 20.0},
                       {2, 9, "plain", "me", "p", 40.0, 0, 30.0, 50.0, 20.0}};
    board.pairings = {{7, 9, 5, 3, 2}};
    return board;
}

// No piece of warrior text reaches a page as markup: the raw text is nowhere, its escaped form is.
void expect_only_escaped(const std::string& page)
{
    // Looks for the opening of the tag alone, so pages checked here cannot contain a script
    // element of their own either.
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("alert('x')"), std::string::npos);
    // Without this, a page that simply dropped the text would pass the two checks above.
    EXPECT_NE(page.find(HOSTILE_SHOWN), std::string::npos);
}

TEST(HillPages, WarriorTextIsShownAsTextOnEveryPage)
{
    const hill_board board = hostile_board();
    hill_summary summary;
    summary.settings = board.settings;
    summary.settings.name = HOSTILE;
    hill_warrior_view warrior;
    warrior.id = 7;
    warrior.name = warrior.author = warrior.player = HOSTILE;
    warrior.source = HOSTILE + "\nMOV 0, 1";
    warrior.on_hill = true;
    warrior.results = {{9, HOSTILE, HOSTILE, 1, 2, 3}};
    hill_challenge_view challenge;
    challenge.row = {3, HOSTILE, HOSTILE, "done", 1, {"plain"}, {HOSTILE}, HOSTILE};
    challenge.hill = HOSTILE;
    challenge.warrior_id = 7;
    challenge.results = {{9, HOSTILE, HOSTILE, 1, 2, 3}};
    // A separate copy, because the board's own name holds different markup that does not match the
    // escaped text being looked for.
    hill_settings hostile_settings = board.settings;
    hostile_settings.name = HOSTILE;
    // One lost round against 9, the same opponent id as in the challenge's results.
    const hill_challenge_replay replay{{{9, 4}}, ""};
    const std::vector<std::string> pages = {
        format_hills_page({summary}),
        format_standings_page(board),
        format_warrior_page(board.settings, warrior, ""),
        format_challenge_page(challenge, board.settings, {4}, &replay),
        format_history_page(hostile_settings, {challenge.row}),
        format_submit_page(hostile_settings, HOSTILE, HOSTILE),
        format_error_page(404, HOSTILE),
    };
    // The index in the trace is the position in the list above, the only way to tell which page
    // failed.
    for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k));
        expect_only_escaped(pages[k]);
        // Nothing loaded from elsewhere.
        EXPECT_EQ(pages[k].find("src="), std::string::npos);
        // Only absolute addresses are refused; links within the site, such as /hills/..., remain
        // possible.
        EXPECT_EQ(pages[k].find("href=\"http"), std::string::npos);
        EXPECT_EQ(pages[k].find("url("), std::string::npos);
    }
}

TEST(HillPages, LinksCarryNamesPercentEncoded)
{
    // The slash must become %2F, or the hill's name would add another segment to the path. The
    // space becomes %20 rather than a plus, which stands for a space only in form data.
    EXPECT_EQ(hill_url("a b/c?\"<"), "/hills/a%20b%2Fc%3F%22%3C");
    // Hyphen, underscore, dot and tilde are unreserved in URLs and stay as they are.
    EXPECT_EQ(warrior_url("x-y_z.~", 12), "/hills/x-y_z.~/warriors/12");
    EXPECT_EQ(round_url(5, 9, 17), "/challenges/5/rounds/9/17");
    const std::string page = format_standings_page(hostile_board());
    // The name h<i>ll has to be percent-encoded inside the attribute; HTML escaping alone would
    // give a different link.
    EXPECT_NE(page.find("href=\"/hills/h%3Ci%3Ell/warriors/7\""), std::string::npos);
    EXPECT_NE(page.find("id=\"score-matrix\""), std::string::npos);
}

TEST(HillPages, StandingsShowSharesAndScores)
{
    const std::string page = format_standings_page(hostile_board());
    // The three cells are matched as one string, so their order is checked along with the values.
    // Shares have one decimal and the score below has two.
    EXPECT_NE(page.find("<td class=\"n\">50.0%</td><td class=\"n\">30.0%</td><td class=\"n\">20.0%</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"n\">30.0%</td><td class=\"n\">50.0%</td><td class=\"n\">20.0%</td>"),
              std::string::npos);
    EXPECT_NE(page.find("<td class=\"n\">60.00</td>"), std::string::npos);
}

TEST(HillPages, ChallengePageRefreshesOnlyWhileWaiting)
{
    hill_challenge_view d;
    d.hill = "h";
    d.row.id = 4;
    d.row.name = "w";
    for (const auto& [status, refreshes] : std::vector<std::pair<std::string, bool>>{
             {"queued", true}, {"playing", true}, {"done", false}, {"failed", false}}) {
        // Only the status differs between the rounds of this loop, so nothing else can account for
        // the refresh.
        d.row.status = status;
        // A null replay is accepted: the page must also work when no rounds have been played
        // again.
        const std::string page = format_challenge_page(d, open_hill("h"), {}, nullptr);
        EXPECT_EQ(page.find("http-equiv=\"refresh\"") != std::string::npos, refreshes) << status;
    }
}

TEST(HillPages, LostRoundsLinkOnlyWhereTheyCanBePlayedAgain)
{
    hill_challenge_view d;
    d.hill = "h";
    d.row.id = 4;
    d.row.status = "done";
    d.warrior_id = 2;
    d.results = {{9, "x", "", 1, 2, 3}};
    // Two rounds lost against the same opponent, matching the 2 losses in the result row.
    const hill_challenge_replay replay{{{9, 4}, {9, 7}}, ""};
    hill_settings settings = open_hill("h");
    std::string page = format_challenge_page(d, settings, {}, &replay);
    EXPECT_NE(page.find("<a href=\"/challenges/4/rounds/9/7\">7</a>"), std::string::npos);
    // The round numbers must still be listed, as plain text "4 7 ", with only the links gone.
    settings.parameters.cycles = 500000;  // beyond what a round is played again with
    page = format_challenge_page(d, settings, {}, &replay);
    EXPECT_EQ(page.find("/rounds/"), std::string::npos);
    EXPECT_NE(page.find("<td class=\"lost\">4 7 </td>"), std::string::npos);
    // The cycles go back to a value that allowed links, so that the closed hill is the only reason
    // left for the refusal.
    settings.parameters.cycles = 8000;
    settings.open = false;
    EXPECT_FALSE(hill_rounds_replayable(settings));
}

TEST(HillPages, SubmitFormPostsAndNeverHoldsTheToken)
{
    const std::string page = format_submit_page(open_hill("h"), "unknown token", "MOV 0, 1\n</textarea><b>");
    EXPECT_NE(page.find("<form method=\"post\" action=\"/hills/h/submit\""), std::string::npos);
    // The source's own closing tag is escaped and the real one follows directly. Unescaped, it
    // would end the field early and the rest would be read as markup.
    EXPECT_NE(page.find("MOV 0, 1\n&lt;/textarea&gt;&lt;b&gt;</textarea>"), std::string::npos);
    // No input may carry a value attribute at all, so a token typed before cannot come back in the
    // form after an error.
    EXPECT_EQ(page.find("value="), std::string::npos);
}

TEST(HillPages, LostRoundsTextRoundTripsAndRejectsOtherText)
{
    // Covers round 0 and two rounds against one opponent, which must stay separate entries in the
    // same order.
    const std::vector<hill_lost_round> lost = {{3, 0}, {3, 17}, {12, 99}};
    std::vector<hill_lost_round> back;
    ASSERT_TRUE(parse_lost_rounds(format_lost_rounds(lost), back));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[2].opponent_id, 12);
    EXPECT_EQ(back[2].round, 99u);
    // The text is strict: opponent, one space, round, line feed. "3 4" fails because its line feed
    // is missing, so text cut off at the end is not taken as complete. 99999999999 does not fit in
    // 32 bits.
    for (const std::string bad : {"3", "3 4", "3 x\n", "3  4\n", "-\n", "3 99999999999\n"}) {
        EXPECT_FALSE(parse_lost_rounds(bad, back)) << bad;
    }
    // Empty text is valid and means no lost rounds. The vector was filled by the first parse, so
    // it must be empty afterwards and not merely left alone.
    EXPECT_TRUE(parse_lost_rounds("", back));
    EXPECT_TRUE(back.empty());
}

// A real store: three challenges played by the queue, then read back and played again.
class HillStorePages : public ::testing::Test {
protected:
    // Gives each test its own folder, with an open hill "h" and a player "p". A failed assertion
    // here is fatal, so the test body does not run on a half-made store.
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hill_pages_XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of the string,
        // which then holds the real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        ASSERT_TRUE(hill_open(folder + "/hill.db", db).ok());
        ASSERT_TRUE(hill_create(db, open_hill("h")).ok());
        ASSERT_TRUE(hill_add_player(db, "p", token).ok());
    }
    // Runs before the members are destroyed, so the files are removed while db still exists. POSIX
    // permits removing a file that is still open.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Takes one challenge through the whole queue: submit, claim, play, commit. The claim is not
    // told which id to take, so nothing else may be waiting when this is called. It returns a
    // value, which gtest's ASSERT macros do not allow, hence EXPECT throughout.
    std::int64_t play(const std::string& file, const std::string& source)
    {
        std::int64_t id = 0;
        EXPECT_TRUE(hill_submit(db, "h", "p", file, source, id).ok());
        bool claimed = false;
        claimed_challenge c;
        EXPECT_TRUE(hill_claim(db, hill_this_worker(), claimed, c).ok());
        EXPECT_TRUE(claimed);
        played_challenge played;
        EXPECT_TRUE(hill_play(c, 1, played).ok());
        EXPECT_TRUE(hill_commit(db, c, played).ok());
        return id;
    }

    std::string folder;
    hill_db db;
    std::string token;
};

TEST_F(HillStorePages, LostRoundsAreThoseTheStoreCountsAndEachReplays)
{
    // Neither of the first two warriors runs into a DAT by itself: one jumps to itself, the other
    // copies itself one cell ahead and moves on.
    play("sitter.red", ";name sitter\nloop JMP loop\n");
    play("crawler.red", ";name crawler\nMOV 0, 1\n");
    // It dies on its second instruction: every round is lost.
    const std::int64_t last = play("loser.red", ";name <b>loser</b>\nADD #1, 1\nDAT #0, #0\n");

    hill_challenge_view d;
    bool found = false;
    ASSERT_TRUE(hill_challenge_detail(db, last, found, d).ok());
    ASSERT_TRUE(found);
    EXPECT_EQ(d.row.status, "done");
    EXPECT_EQ(d.hill, "h");
    ASSERT_EQ(d.results.size(), 2u);
    hill_challenge_play how;
    ASSERT_TRUE(hill_challenge_warriors(db, last, how).ok());
    ASSERT_EQ(how.opponents.size(), 2u);
    hill_challenge_replay replay;
    ASSERT_TRUE(hill_replay_challenge(how, replay).ok());
    std::int64_t lost_total = 0;
    // Playing again must reproduce the stored result for each opponent, not just in total. A
    // compensating error between two opponents would otherwise go unnoticed.
    for (const hill_result_row& r : d.results) {
        std::int64_t lost = 0;
        for (const hill_lost_round& l : replay.lost) {
            lost += l.opponent_id == r.id ? 1 : 0;
        }
        EXPECT_EQ(lost, r.losses) << r.name;
        lost_total += lost;
    }
    EXPECT_NE(replay.listing_html.find("&lt;b&gt;loser&lt;/b&gt;"), std::string::npos);
    // The profile the store kept from the challenge gives the same listing as playing it again.
    hill_warrior_view kept;
    ASSERT_TRUE(hill_warrior(db, "h", d.warrior_id, found, kept).ok());
    ASSERT_TRUE(kept.has_profile);
    std::string listing;
    // Uses the kept profile instead of a new replay, and the settings stored with the challenge,
    // since both listings must come from the same parameters.
    ASSERT_TRUE(hill_listing_html(how.settings.parameters, kept.source, kept.name, &kept.profile, listing).ok());
    EXPECT_EQ(listing, replay.listing_html);
    // The source says only ADD. An immediate A operand makes .AB the default modifier, and the
    // listing has to show it filled in.
    EXPECT_NE(replay.listing_html.find("ADD.AB"), std::string::npos);
    // Two opponents and 20 rounds against each, all lost: 40.
    EXPECT_EQ(lost_total, 2 * 20);

    std::string page;
    const hill_lost_round first = replay.lost.front();
    ASSERT_TRUE(hill_round_page(how, first.opponent_id, first.round, page).ok());
    EXPECT_NE(page.find("<!DOCTYPE html>"), std::string::npos);
    EXPECT_EQ(page.find("<b>loser</b>"), std::string::npos);
    // No opponent has the id 999, and the next check shows that rounds count from 0: with 20
    // rounds the last is 19. Both must be refused with an error code.
    EXPECT_EQ(hill_round_page(how, 999, 0, page).code, error_code::hill_refused);
    EXPECT_EQ(hill_round_page(how, first.opponent_id, 20, page).code, error_code::hill_refused);

    const std::string challenge_page = format_challenge_page(d, open_hill("h"), {}, &replay);
    // The link has to name this challenge, opponent and round exactly as round_url builds it.
    EXPECT_NE(challenge_page.find(round_url(last, first.opponent_id, first.round)), std::string::npos);
}

TEST_F(HillStorePages, BoardLeaversAndErrors)
{
    play("sitter.red", ";name sitter\n;author <i>me</i>\nloop JMP loop\n");
    play("crawler.red", ";name crawler\nMOV 0, 1\n");
    hill_board board;
    ASSERT_TRUE(hill_read_board(db, "h", board).ok());
    ASSERT_EQ(board.standings.size(), 2u);
    // Two warriors make a single pairing, stored once and not once from each side.
    ASSERT_EQ(board.pairings.size(), 1u);
    const hill_standing_row& top = board.standings[0];
    // The shares are percentages of the rounds played, so the three add up to 100.
    EXPECT_DOUBLE_EQ(top.wins + top.losses + top.ties, 100.0);
    std::vector<hill_standing_row> standings;
    ASSERT_TRUE(hill_standings(db, "h", standings).ok());
    ASSERT_EQ(standings.size(), 2u);
    // hill_standings and hill_read_board must give the same warriors in the same order with the
    // same shares.
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(standings[k].id, board.standings[k].id);
        EXPECT_DOUBLE_EQ(standings[k].wins, board.standings[k].wins);
    }
    EXPECT_EQ(hill_read_board(db, "nope", board).code, error_code::hill_refused);

    // A small hill: two more warriors push the lowest out.
    hill_settings small = open_hill("small");
    // With room for one, the second challenge has to push a warrior out.
    small.size = 1;
    ASSERT_TRUE(hill_create(db, small).ok());
    std::int64_t first = 0;
    std::int64_t second = 0;
    ASSERT_TRUE(hill_submit(db, "small", "p", "a.red", ";name dies\nDAT #0, #0\n", first).ok());
    ASSERT_TRUE(hill_submit(db, "small", "p", "b.red", ";name sits\nJMP 0\n", second).ok());
    // Both challenges were queued beforehand, and each pass claims one. The check below needs the
    // older one to be played first: in the other order the dying warrior would leave in its own
    // challenge, and the second would have no such leaver.
    for (int k = 0; k < 2; ++k) {
        bool claimed = false;
        claimed_challenge c;
        ASSERT_TRUE(hill_claim(db, hill_this_worker(), claimed, c).ok());
        played_challenge played;
        ASSERT_TRUE(hill_play(c, 1, played).ok());
        ASSERT_TRUE(hill_commit(db, c, played).ok());
    }
    std::vector<std::int64_t> leavers;
    ASSERT_TRUE(hill_challenge_leavers(db, second, leavers).ok());
    hill_challenge_view d;
    bool found = false;
    ASSERT_TRUE(hill_challenge_detail(db, first, found, d).ok());
    // Leavers are warrior ids, while first is a challenge id, so the detail is read to get from
    // one to the other.
    EXPECT_EQ(leavers, std::vector<std::int64_t>{d.warrior_id});

    // Submitted but not played. Asking for its warriors is refused, just as for the id 999, which
    // does not exist.
    std::int64_t queued = 0;
    ASSERT_TRUE(hill_submit(db, "h", "p", "x.red", "JMP 0\n", queued).ok());
    hill_challenge_play how;
    EXPECT_EQ(hill_challenge_warriors(db, queued, how).code, error_code::hill_refused);
    EXPECT_EQ(hill_challenge_warriors(db, 999, how).code, error_code::hill_refused);
}

TEST_F(HillStorePages, KeptPagesAreWholeFilesUnderPlainNames)
{
    // The folder's path is the database's own path with ".pages" added, so it lies beside the
    // database.
    const std::string pages = hill_page_cache_folder(folder + "/hill.db");
    EXPECT_EQ(pages, folder + "/hill.db.pages");
    hill_page_cache cache(pages);
    std::string bytes;
    // A missing folder is simply a miss and not an error; the first keep has to create it.
    EXPECT_FALSE(cache.find("challenge-1.lost", bytes));  // nothing kept yet, no folder
    ASSERT_TRUE(cache.keep("challenge-1.lost", "3 4\n").ok());
    ASSERT_TRUE(cache.find("challenge-1.lost", bytes));
    EXPECT_EQ(bytes, "3 4\n");
    // An empty page is still a page: find must return true with no bytes, which differs from
    // finding nothing.
    ASSERT_TRUE(cache.keep("challenge-1.lost", "").ok());  // replaced whole
    ASSERT_TRUE(cache.find("challenge-1.lost", bytes));
    EXPECT_EQ(bytes, "");
    // Each name breaks a rule: empty, leading out of the folder, starting with a dot, containing a
    // slash, containing a space. Both directions must refuse them, so a bad name can neither write
    // nor read.
    for (const std::string bad : {"", "../hill.db", ".tmp-1", "a/b", "a b"}) {
        EXPECT_FALSE(cache.keep(bad, "x").ok()) << bad;
        EXPECT_FALSE(cache.find(bad, bytes)) << bad;
    }
    // A link or a folder under a page's name is no page.
    ASSERT_EQ(symlink((folder + "/hill.db").c_str(), (pages + "/linked.html").c_str()), 0);
    EXPECT_FALSE(cache.find("linked.html", bytes));
    std::filesystem::create_directory(pages + "/folder.html");
    EXPECT_FALSE(cache.find("folder.html", bytes));
    // Only the kept pages are left: no temporary file.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(pages)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no particular order, so the names are sorted before comparing.
    // Two of the expected entries are the link and the folder made by this test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"challenge-1.lost", "folder.html", "linked.html"}));
}

}  // namespace
}  // namespace redtrace
