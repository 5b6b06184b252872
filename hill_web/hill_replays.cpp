// A done challenge played again through the battle and replay libraries, as the queue played it.
#include "hill_web/hill_replays.h"

#include <charconv>

#include "assembler/assemble.h"
#include "battle/tournament.h"
#include "common/load_file_text.h"
#include "replay/replay_page.h"
#include "replay/round_steps.h"
#include "runrecord/run_record.h"
#include "stats/listings.h"
#include "stats/text_out.h"

namespace redtrace {

namespace {

// Drops the directories and the last extension: "a/imp.red" gives "imp" and "x.tar.gz" gives
// "x.tar". A dot at the very start is not taken for an extension, so ".red" stays whole.
std::string stem_of(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = stem.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? stem : stem.substr(0, dot);
}

std::string name_of(const redcode_warrior& w, const std::string& file)
{
    return w.name.empty() ? stem_of(file) : w.name;
}

// The replay, the round page and the listing all assemble through here, so a source is read under
// the same form in each. `warrior` is assigned only on success; a failure leaves it as it was and
// becomes bad_warrior, with the file's name before the assembler's message.
status assemble_as_played(const std::string& source, const std::string& file, const battle_parameters& p,
                          redcode_warrior& warrior)
{
    redcode_parameters form = p;
    form.warriors = 2;  // as the queue assembles: every round is one warrior against one
    assembly_result assembled = assemble_source(source, file, form);
    if (!assembled.ok()) {
        return status_error(error_code::bad_warrior,
                            file + " no longer assembles: " + assembly_status(assembled).message);
    }
    warrior = std::move(assembled.warrior);
    return status_ok();
}

// The seed is kept with the challenge, so it replaces the one in a copy of the hill's parameters.
// hill_replay_challenge and hill_round_page both start from this copy, which keeps a round listed
// as lost by the first the same round when the second shows it.
battle_parameters seeded(const hill_challenge_play& play)
{
    battle_parameters p = play.settings.parameters;
    p.seed = static_cast<std::uint64_t>(play.seed);
    return p;
}

// Fills a run record with a single warrior, just enough for write_listings_html to work from. A
// null `profile` leaves has_profile unset.
std::string listing_of(const redcode_warrior& w, const std::string& name, const warrior_profile* profile,
                       std::int64_t core_size)
{
    run_record record;
    run_warrior& r = record.warriors.emplace_back();
    r.file = name;
    r.name = name;
    r.has_author = !w.author.empty();
    r.author = w.author;
    r.has_listing = true;
    r.start = w.start;
    for (std::size_t i = 0; i < w.code.size(); ++i) {
        run_instruction& line = r.listing.emplace_back();
        append_load_file_instruction(line.text, w.code[i], static_cast<std::uint32_t>(core_size));
        // An instruction past the end of `lines` is listed without its source instead of reading
        // out of bounds.
        if (i < w.lines.size()) {
            line.has_source = true;
            line.line = w.lines[i].number;
            line.source = w.lines[i].text;
        }
    }
    if (profile != nullptr) {
        r.has_profile = true;
        r.profile = *profile;
    }
    text_out out;
    write_listings_html(out, record);
    return out.buffer;
}

}  // namespace

status hill_replay_challenge(const hill_challenge_play& play, hill_challenge_replay& replay)
{
    replay = hill_challenge_replay{};
    const battle_parameters p = seeded(play);
    std::vector<redcode_warrior> warriors(1);
    status st = assemble_as_played(play.source, play.file_name, p, warriors[0]);
    // Opponent k lands at warriors[k + 1], behind the challenger at 0. The first source that does
    // not assemble ends the loop, and its status is returned before anything is played.
    for (std::size_t k = 0; st.ok() && k < play.opponents.size(); ++k) {
        st = assemble_as_played(play.opponents[k].source, play.opponents[k].file_name, p, warriors.emplace_back());
    }
    if (!st.ok()) {
        return st;
    }
    if (play.opponents.empty()) {
        replay.listing_html = listing_of(warriors[0], name_of(warriors[0], play.file_name), nullptr, p.core_size);
        return status_ok();  // the first warrior of a hill entered unopposed
    }
    tournament_options options;
    options.challengers = 1;
    options.round_records = true;
    options.profile = true;
    tournament_result result;
    const auto on_pairing = [&](const pairing_result& r, std::span<const unsigned char>, std::span<const unsigned char>,
                                std::span<const round_record> rounds) {
        for (std::size_t k = 0; k < rounds.size(); ++k) {
            // A round is lost when the second of the pair wins it; any other result adds nothing.
            // r.b indexes `warriors`, hence the - 1: with r.b = 2 and k = 3 the entry is
            // opponents[1].id with round 3.
            if (rounds[k].winner == 1) {
                replay.lost.push_back({play.opponents[r.b - 1].id, static_cast<std::uint32_t>(k)});
            }
        }
        return status_ok();
    };
    st = run_tournament(warriors, p, options, on_pairing, {}, result);
    if (!st.ok()) {
        return st;
    }
    replay.listing_html = listing_of(warriors[0], name_of(warriors[0], play.file_name),
                                     result.profiles.empty() ? nullptr : &result.profiles[0], p.core_size);
    return status_ok();
}

status hill_round_page(const hill_challenge_play& play, std::int64_t opponent_id, std::uint32_t round,
                       std::string& page)
{
    std::size_t k = 0;
    // The position matters beyond the lookup: k goes to replay_round along with the round, and k +
    // 1 numbers the opponent on the page. With no match k ends at the size, as it does when there
    // were no opponents.
    while (k < play.opponents.size() && play.opponents[k].id != opponent_id) {
        ++k;
    }
    if (k == play.opponents.size()) {
        return status_error(error_code::hill_refused,
                            "warrior " + std::to_string(opponent_id) + " was not an opponent of this challenge");
    }
    const battle_parameters p = seeded(play);
    // Rounds count from 0, so with 100 rounds the last is 99. `round` is unsigned and needs no
    // lower check; widening it to 64 bits keeps a huge value from turning negative.
    if (static_cast<std::int64_t>(round) >= p.rounds) {
        return status_error(error_code::hill_refused,
                            "no round " + std::to_string(round) + " in " + std::to_string(p.rounds) + " rounds");
    }
    redcode_warrior a;
    redcode_warrior b;
    status st = assemble_as_played(play.source, play.file_name, p, a);
    if (st.ok()) {
        st = assemble_as_played(play.opponents[k].source, play.opponents[k].file_name, p, b);
    }
    round_recording recording;
    if (st.ok()) {
        st = replay_round(p, a, b, k, round, recording);
    }
    if (!st.ok()) {
        return st;
    }
    replay_labels labels;
    // The numbers follow the order of `warriors` in hill_replay_challenge: 0 for the challenger, 3
    // for the opponent at k = 2. The opponent goes by the name kept with the challenge, the
    // challenger by its source's name or its file's stem.
    labels.warriors[0] = {0, name_of(a, play.file_name), a.author, play.file_name, a.lines};
    labels.warriors[1] = {static_cast<std::uint32_t>(k + 1), play.opponents[k].name, b.author,
                          play.opponents[k].file_name, b.lines};
    page = format_replay_page(recording, labels, 0);
    return status_ok();
}

// `name` also serves as the file name, so it opens the message when assembly fails. `html` is
// written only on success.
status hill_listing_html(const battle_parameters& p, const std::string& source, const std::string& name,
                         const warrior_profile* profile, std::string& html)
{
    redcode_warrior warrior;
    status st = assemble_as_played(source, name, p, warrior);
    if (st.ok()) {
        html = listing_of(warrior, name, profile, p.core_size);
    }
    return st;
}

std::string format_lost_rounds(const std::vector<hill_lost_round>& lost)
{
    std::string text;
    for (const hill_lost_round& l : lost) {
        text += std::to_string(l.opponent_id) + " " + std::to_string(l.round) + "\n";
    }
    return text;
}

// Reads what format_lost_rounds writes: "7 0\n7 3\n" gives rounds 0 and 3 against opponent 7, and
// empty text gives an empty list. Every line needs its newline, the last included. When the result
// is false, `lost` still holds the lines read before the bad one.
bool parse_lost_rounds(std::string_view text, std::vector<hill_lost_round>& lost)
{
    lost.clear();
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        hill_lost_round l;
        auto [after_id, id_error] = std::from_chars(at, end, l.opponent_id);
        // from_chars skips no blanks and reports a number too large for its type, so both end the
        // parse. The test against `end` must come before the dereference, since the number may run
        // to the end of the text.
        if (id_error != std::errc() || after_id == end || *after_id != ' ') {
            return false;
        }
        auto [after_round, round_error] = std::from_chars(after_id + 1, end, l.round);
        if (round_error != std::errc() || after_round == end || *after_round != '\n') {
            return false;
        }
        lost.push_back(l);
        at = after_round + 1;
    }
    return true;
}

}  // namespace redtrace
