// battle.json read back: the JSON tree checked member by member into a run_record.
#include "runrecord/run_record.h"

#include <algorithm>
#include <vector>

#include "common/file_bytes.h"
#include "common/json_reader.h"
#include "runrecord/run_folder.h"

namespace redtrace {

namespace {

// The first failure, with the path of the member it concerns ("warriors[2].sha256").
struct record_check {
    // Empty as long as nothing has failed; read_warrior depends on this to tell a failure from an
    // early but successful end.
    std::string error;

    // Keeps the first message and drops later ones, so the most precise reason survives when a
    // caller reports a failure as well. The result is false every time, which lets a check end in
    // `return check.fail(...)` or in `ok || check.fail(...)`.
    bool fail(const std::string& where, const std::string& what)
    {
        if (error.empty()) {
            error = where + ": " + what;
        }
        return false;
    }
};

// Finds a member and checks its kind. Null means the failure is already recorded, so callers just
// return. At the top level `where` is empty and the path is the bare name, "warriors" rather than
// ".warriors".
const json_value* need(record_check& check, const json_value& object, const std::string& where, std::string_view name,
                       json_kind kind, const char* kind_name)
{
    const json_value* member = json_member(object, name);
    std::string path = where.empty() ? std::string(name) : where + "." + std::string(name);
    if (member == nullptr) {
        check.fail(path, "missing");
        return nullptr;
    }
    if (member->kind != kind) {
        check.fail(path, std::string("not ") + kind_name);
        return nullptr;
    }
    return member;
}

// Reads into 64 bits and compares with `largest` before narrowing, so a value too big for T is
// refused instead of wrapped: with UINT32_MAX as the limit, 4294967296 fails rather than becoming
// 0. The caller must pass a limit that T can hold. `out` changes only on success.
template <typename T>
bool need_integer(record_check& check, const json_value& object, const std::string& where, std::string_view name,
                  std::uint64_t largest, T& out)
{
    const json_value* member = need(check, object, where, name, json_kind::number, "a number");
    std::uint64_t value = 0;
    if (member == nullptr) {
        return false;
    }
    if (!json_unsigned(*member, value) || value > largest) {
        return check.fail(where + "." + std::string(name), "not a whole number from 0 to " + std::to_string(largest));
    }
    out = static_cast<T>(value);
    return true;
}

// Copies the text out of the JSON tree, so the record outlives it. An empty string passes; members
// that need more are checked by the caller afterwards.
bool need_string(record_check& check, const json_value& object, const std::string& where, std::string_view name,
                 std::string& out)
{
    const json_value* member = need(check, object, where, name, json_kind::string, "a string");
    if (member != nullptr) {
        out = member->text;
    }
    return member != nullptr;
}

// Upper-case digits are refused, so a digest has a single spelling and can be compared as text.
bool is_sha256(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A trace's name is a file in the run's folder, never a path out of it.
bool is_plain_file_name(std::string_view name)
{
    // With no slash and neither "." nor "..", joining the name to the folder stays in that folder.
    // A NUL byte is refused because a system call would end the path there and open another name
    // than the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

constexpr std::uint64_t LARGEST_COUNT = UINT64_MAX;

// Turns the signed limits into the unsigned type need_integer compares with. The argument must not
// be negative: -1 would become 2^64 - 1 and lift the limit.
constexpr std::uint64_t limit(std::int64_t largest)
{
    return static_cast<std::uint64_t>(largest);
}

// Checks each parameter's own range first and the parameters as a set last. `challengers`,
// `load_file` and `out` stand in this JSON object too but belong to the run_record, not to
// battle_parameters.
bool read_parameters(record_check& check, const json_value& root, run_record& out)
{
    const json_value* p = need(check, root, "", "parameters", json_kind::object, "an object");
    if (p == nullptr) {
        return false;
    }
    battle_parameters& bp = out.parameters;
    const std::string where = "parameters";
    // The chain stops at the first member that fails, so the one reported is the first in this
    // order, whatever the order in the text.
    bool ok = need_integer(check, *p, where, "rounds", limit(LARGEST_ROUNDS), bp.rounds) &&
              need_integer(check, *p, where, "core_size", limit(LARGEST_CORE_SIZE), bp.core_size) &&
              need_integer(check, *p, where, "cycles", limit(LARGEST_CYCLES), bp.cycles) &&
              need_integer(check, *p, where, "max_processes", limit(LARGEST_PLAYED_PROCESSES), bp.max_processes) &&
              need_integer(check, *p, where, "max_length", limit(LARGEST_CORE_SIZE), bp.max_length) &&
              need_integer(check, *p, where, "min_distance", limit(LARGEST_CORE_SIZE), bp.min_distance) &&
              need_integer(check, *p, where, "pspace_size", limit(LARGEST_CORE_SIZE), bp.pspace_size) &&
              need_integer(check, *p, where, "seed", LARGEST_COUNT, bp.seed) &&
              need_integer(check, *p, where, "challengers", UINT32_MAX, out.challengers);
    if (!ok) {
        return false;
    }
    const json_value* position = json_member(*p, "position");
    // A missing position and a null one mean the same: not fixed, with bp.position left at its
    // initial value.
    bp.fixed_position = position != nullptr && position->kind != json_kind::null;
    if (bp.fixed_position && !need_integer(check, *p, where, "position", limit(LARGEST_CORE_SIZE), bp.position)) {
        return false;
    }
    const json_value* positions = json_member(*p, "positions");
    if (positions != nullptr && positions->kind != json_kind::null) {
        // The kind is tested first, so only a string's text is looked up as a rule name. When the
        // member is missing or null, bp.positions keeps its initial value; the writer leaves the
        // member out for random positions.
        if (positions->kind != json_kind::string || !position_rule_named(positions->text, bp.positions)) {
            return check.fail(where + ".positions", "not \"all\", \"spread\" or null");
        }
    }
    const json_value* load_file = need(check, *p, where, "load_file", json_kind::boolean, "true or false");
    if (load_file == nullptr) {
        return false;
    }
    out.load_file = load_file->boolean;
    const json_value* folder = json_member(*p, "out");
    out.has_out = folder != nullptr && folder->kind != json_kind::null;
    if (out.has_out && !need_string(check, *p, where, "out", out.out)) {
        return false;
    }
    // Comes last because it needs all the fields filled in. Its message names no member of the
    // JSON, so the failure is placed at "parameters" as a whole.
    status checked = check_battle_parameters(bp, false);
    return checked.ok() || check.fail(where, checked.message);
}

// The optional `start`, `listing` and `profile` of a warrior.
bool read_listing_and_profile(record_check& check, const json_value& item, const std::string& where, run_warrior& w)
{
    const json_value* listing = json_member(item, "listing");
    // Presence alone decides, so a null listing fails as not an array, whereas a null author
    // counts as no author.
    w.has_listing = listing != nullptr;
    if (w.has_listing) {
        if (listing->kind != json_kind::array) {
            return check.fail(where + ".listing", "not an array");
        }
        // An empty listing has to be refused here: the limit for `start` below is size() - 1,
        // which would wrap to the largest value and let any start through.
        if (listing->items.empty() || listing->items.size() > limit(LARGEST_CORE_SIZE)) {
            return check.fail(where + ".listing", "not 1 to " + std::to_string(LARGEST_CORE_SIZE) + " instructions");
        }
        w.listing.resize(listing->items.size());
        for (std::size_t i = 0; i < listing->items.size(); ++i) {
            const json_value& entry = listing->items[i];
            const std::string at = where + ".listing[" + std::to_string(i) + "]";
            run_instruction& line = w.listing[i];
            if (entry.kind != json_kind::object) {
                return check.fail(at, "not an object");
            }
            if (!need_string(check, entry, at, "text", line.text)) {
                return false;
            }
            // `line` decides for both members: with it `source` is required, without it a `source`
            // is ignored and the instruction counts as having none.
            line.has_source = json_member(entry, "line") != nullptr;
            if (line.has_source && (!need_integer(check, entry, at, "line", UINT32_MAX, line.line) ||
                                    !need_string(check, entry, at, "source", line.source))) {
                return false;
            }
        }
        // Read only along with a listing, since its range comes from it: five instructions allow a
        // start from 0 to 4.
        if (!need_integer(check, item, where, "start", w.listing.size() - 1, w.start)) {
            return false;
        }
    }
    const json_value* profile = json_member(item, "profile");
    w.has_profile = profile != nullptr;
    if (!w.has_profile) {
        return true;
    }
    const std::string at = where + ".profile";
    if (profile->kind != json_kind::object) {
        return check.fail(at, "not an object");
    }
    const json_value* own = need(check, *profile, at, "own", json_kind::array, "an array");
    if (own == nullptr) {
        return false;
    }
    // The counts match the instructions by position, so with a listing both must have the same
    // length. Without one only the general range can be checked.
    if (own->items.empty() || own->items.size() > limit(LARGEST_CORE_SIZE) ||
        (w.has_listing && own->items.size() != w.listing.size())) {
        return check.fail(at + ".own", w.has_listing ? "not one count per instruction of the listing"
                                                     : "not 1 to " + std::to_string(LARGEST_CORE_SIZE) + " counts");
    }
    w.profile.own.resize(own->items.size());
    for (std::size_t i = 0; i < own->items.size(); ++i) {
        // The kind comes first so that json_unsigned sees only numbers; it then writes straight
        // into the cell resized for it above.
        if (own->items[i].kind != json_kind::number || !json_unsigned(own->items[i], w.profile.own[i])) {
            return check.fail(at + ".own[" + std::to_string(i) + "]",
                              "not a whole number from 0 to " + std::to_string(LARGEST_COUNT));
        }
    }
    if (!need_integer(check, *profile, at, "elsewhere", LARGEST_COUNT, w.profile.elsewhere)) {
        return false;
    }
    // Records written before own cells were told from overwritten ones have no `overwritten`:
    // their own counts hold both.
    w.profile.overwritten = 0;
    // Missing is fine and leaves the 0 set above, but a member that is there must be a valid
    // count, so null fails.
    return json_member(*profile, "overwritten") == nullptr ||
           need_integer(check, *profile, at, "overwritten", LARGEST_COUNT, w.profile.overwritten);
}

// Reads what every record carries, then the optional listing and profile, and only for a record
// with files the trace, digest and load-file text. `has_files` comes from the top object, so all
// warriors of a record follow the same form.
bool read_warrior(record_check& check, const json_value& item, const std::string& where, bool has_files, run_warrior& w)
{
    if (item.kind != json_kind::object) {
        return check.fail(where, "not an object");
    }
    if (!need_string(check, item, where, "file", w.file) || !need_string(check, item, where, "name", w.name)) {
        return false;
    }
    const json_value* author = json_member(item, "author");
    w.has_author = author != nullptr && author->kind != json_kind::null;
    if (w.has_author && !need_string(check, item, where, "author", w.author)) {
        return false;
    }
    bool ok = need_integer(check, item, where, "wins", LARGEST_COUNT, w.totals.wins) &&
              need_integer(check, item, where, "losses", LARGEST_COUNT, w.totals.losses) &&
              need_integer(check, item, where, "ties", LARGEST_COUNT, w.totals.ties) &&
              need_integer(check, item, where, "score", LARGEST_COUNT, w.totals.score);
    // Three cases leave here. Bad totals and a bad listing or profile give false, the latter
    // through the recorded error; a record without files gives true, its file members not looked
    // at even if present.
    if (!ok || !read_listing_and_profile(check, item, where, w) || !has_files) {
        return ok && check.error.empty();
    }
    if (!need_string(check, item, where, "trace", w.trace) || !need_string(check, item, where, "sha256", w.sha256)) {
        return false;
    }
    const json_value* load_file_text = json_member(item, "load_file_text");
    w.has_load_file_text = load_file_text != nullptr;
    if (w.has_load_file_text && !need_string(check, item, where, "load_file_text", w.load_file_text)) {
        return false;
    }
    if (!is_plain_file_name(w.trace)) {
        return check.fail(where + ".trace", "not a file name in the run's folder");
    }
    return is_sha256(w.sha256) || check.fail(where + ".sha256", "not a SHA-256 in lower-case hex");
}

// The order matters: `run` settles has_files for the warriors, the parameters give the challengers
// that the number of warriors is held against, and the warriors give the index range for the
// pairings.
bool read_record(record_check& check, const json_value& root, run_record& out)
{
    if (root.kind != json_kind::object) {
        return check.fail("the record", "not a JSON object");
    }
    const json_value* run = json_member(root, "run");
    // The presence of `run` is what marks a record with files. From then on each warrior must have
    // a trace and a digest, and without it a `rounds_log` is ignored.
    out.has_files = run != nullptr;
    if (out.has_files) {
        if (!need_string(check, root, "", "run", out.run)) {
            return false;
        }
        if (!is_sha256(out.run)) {
            return check.fail("run", "not a SHA-256 in lower-case hex");
        }
        // Optional: records written before the folder held the rounds log have none.
        out.has_rounds_log = json_member(root, "rounds_log") != nullptr;
        if (out.has_rounds_log && !need_string(check, root, "", "rounds_log", out.rounds_log)) {
            return false;
        }
        if (out.has_rounds_log && !is_plain_file_name(out.rounds_log)) {
            return check.fail("rounds_log", "not a file name in the run's folder");
        }
    }
    if (!read_parameters(check, root, out)) {
        return false;
    }
    const json_value* shard = json_member(root, "shard");
    out.has_shard = shard != nullptr && shard->kind != json_kind::null;
    if (out.has_shard) {
        if (shard->kind != json_kind::object) {
            return check.fail("shard", "not an object");
        }
        if (!need_integer(check, *shard, "shard", "index", LARGEST_COUNT, out.shard.index) ||
            !need_integer(check, *shard, "shard", "count", LARGEST_COUNT, out.shard.count)) {
            return false;
        }
        // Indexes count from 0, so a count of 2 allows 0 and 1. The test for 0 makes the message
        // cover an empty count too, for which no index could be right.
        if (out.shard.count == 0 || out.shard.index >= out.shard.count) {
            return check.fail("shard", "the index is not below the count");
        }
    }

    const json_value* warriors = need(check, root, "", "warriors", json_kind::array, "an array");
    if (warriors == nullptr) {
        return false;
    }
    if (warriors->items.size() < 2) {
        return check.fail("warriors", "a run has at least two");
    }
    // Warrior indexes are 32-bit, hence the upper limit. The challengers are the first warriors
    // and at least one other must remain: three warriors allow 0 to 2 challengers, and 3 is
    // refused under the name of the parameter.
    if (warriors->items.size() > UINT32_MAX || out.challengers >= warriors->items.size()) {
        return check.fail(out.challengers >= warriors->items.size() ? "parameters.challengers" : "warriors",
                          "more than the warriors allow");
    }
    // Slot k belongs to the k-th item, so array order is the warrior index that pairings and
    // challengers refer to.
    out.warriors.resize(warriors->items.size());
    for (std::size_t k = 0; k < warriors->items.size(); ++k) {
        if (!read_warrior(check, warriors->items[k], "warriors[" + std::to_string(k) + "]", out.has_files,
                          out.warriors[k])) {
            return false;
        }
    }

    const json_value* pairings = need(check, root, "", "pairings", json_kind::array, "an array");
    if (pairings == nullptr) {
        return false;
    }
    // Cannot wrap, as at least two warriors were required above. With three warriors the limit is
    // 2, so a pairing accepted below names a warrior that exists.
    const auto largest_index = static_cast<std::uint64_t>(out.warriors.size() - 1);
    out.pairings.resize(pairings->items.size());
    for (std::size_t k = 0; k < pairings->items.size(); ++k) {
        const json_value& item = pairings->items[k];
        const std::string where = "pairings[" + std::to_string(k) + "]";
        run_pairing& r = out.pairings[k];
        if (item.kind != json_kind::object) {
            return check.fail(where, "not an object");
        }
        bool ok = need_integer(check, item, where, "a", largest_index, r.a) &&
                  need_integer(check, item, where, "b", largest_index, r.b) &&
                  need_integer(check, item, where, "wins_a", LARGEST_COUNT, r.wins_a) &&
                  need_integer(check, item, where, "wins_b", LARGEST_COUNT, r.wins_b) &&
                  need_integer(check, item, where, "ties", LARGEST_COUNT, r.ties);
        if (!ok) {
            return false;
        }
        // Both indexes are known to be in range here, but two equal ones would make a warrior its
        // own opponent.
        if (r.a == r.b) {
            return check.fail(where, "a warrior paired with itself");
        }
    }
    return need_integer(check, root, "", "executed", LARGEST_COUNT, out.executed);
}

// The members read, by the member that holds them ("" for the top object): the others are
// skipped as they are parsed, so a record padded with unknown members costs no tree.
bool known_member(std::string_view holder, std::string_view name)
{
    struct members {
        std::string_view holder;
        std::vector<std::string_view> names;
    };
    // Has to agree with the names the functions above ask for. A name left out here is dropped
    // while parsing, so a required member would be reported as missing and an optional one
    // silently taken as absent. Objects inside an array go by the array's name, so "warriors"
    // lists the members of one warrior. Built once, on the first call.
    static const members KNOWN[] = {
        {"", {"run", "rounds_log", "parameters", "shard", "warriors", "pairings", "executed"}},
        {"parameters",
         {"rounds", "core_size", "cycles", "max_processes", "max_length", "min_distance", "pspace_size", "seed",
          "challengers", "position", "positions", "load_file", "out"}},
        {"shard", {"index", "count"}},
        {"warriors",
         {"file", "name", "author", "wins", "losses", "ties", "score", "trace", "sha256", "load_file_text", "start",
          "listing", "profile"}},
        {"listing", {"text", "line", "source"}},
        {"profile", {"own", "elsewhere", "overwritten"}},
        {"pairings", {"a", "b", "wins_a", "wins_b", "ties"}},
    };
    for (const members& m : KNOWN) {
        if (m.holder == holder) {
            return std::find(m.names.begin(), m.names.end(), name) != m.names.end();
        }
    }
    // A holder that is not in the table has no known members, so everything inside it is skipped.
    return false;
}

}  // namespace

// Works in three stages: text to tree, tree to record, then the counts against each other. The
// counts come last because comparing them needs complete warriors and pairings whose indexes have
// been checked.
status parse_run_record(std::string_view text, run_record& out)
{
    json_value root;
    status parsed = json_parse(text, root, known_member);
    if (!parsed.ok()) {
        return parsed;
    }
    // Starts from a fresh record because absent optional members are not written by the readers;
    // values from an earlier use of `out` would otherwise remain. Text that is not valid JSON
    // returns before this and leaves `out` as it was.
    out = run_record{};
    record_check check;
    if (!read_record(check, root, out)) {
        return status_error(error_code::run_record_bad, check.error);
    }
    return check_run_record_counts(out);
}

status read_run_record(const std::string& path, run_record& out)
{
    // Not through a link, never waiting on a FIFO, only a regular file, and bounded.
    file_read_rules rules;
    // The limit applies to the bytes read, so an oversized file is turned away before any of it is
    // parsed.
    rules.max_bytes = RUN_RECORD_MAX_BYTES;
    rules.follow_links = false;
    rules.link_refused = "a symbolic link, not a file in the run's folder";
    std::string text;
    if (status read = read_file_bytes(path, rules, text); !read.ok()) {
        // A file that cannot be read gets its own error code, so a caller can tell it from one
        // that was read but holds a bad record.
        return status_error(error_code::run_record_unreadable, "cannot read " + path + ": " + read.message);
    }
    status parsed = parse_run_record(text, out);
    if (!parsed.ok()) {
        // Only the message changes and the code stays. The result reads like "run/battle.json:
        // warriors[2].sha256: not a SHA-256 in lower-case hex".
        parsed.message = path + ": " + parsed.message;
    }
    return parsed;
}

}  // namespace redtrace
