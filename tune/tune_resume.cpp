// A tuning run's CSV read back: the variants it holds, each checked against the run's grid and
// against its own fields.
#include "tune/tune_resume.h"

#include <charconv>

#include "common/csv_writer.h"
#include "tune/tune_report.h"

namespace redtrace {

namespace {

// One record's fields (without its line end), quotes taken off; false when a quote is misplaced.
bool split_fields(std::string_view record, std::vector<std::string>& fields)
{
    // The caller reuses one vector for all records, so the fields of the previous one must go
    // first.
    fields.clear();
    std::size_t k = 0;
    while (true) {
        // Each turn adds one field before testing for the end, so "a," gives "a" and an empty
        // field, and an empty record gives one empty field.
        std::string field;
        if (k < record.size() && record[k] == '"') {
            ++k;
            while (true) {
                if (k >= record.size()) {
                    return false;
                }
                // Two quotes in a row inside a quoted field stand for one, so "a""b" reads as a"b;
                // a single one closes the field.
                if (record[k] == '"') {
                    if (k + 1 < record.size() && record[k + 1] == '"') {
                        field += '"';
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                field += record[k++];
            }
            // After the closing quote only a comma or the end of the record may follow.
            if (k < record.size() && record[k] != ',') {
                return false;
            }
        } else {
            const std::size_t comma = record.find(',', k);
            const std::size_t stop = comma == std::string_view::npos ? record.size() : comma;
            field = std::string(record.substr(k, stop - k));
            if (field.find('"') != std::string::npos) {
                return false;
            }
            k = stop;
        }
        fields.push_back(std::move(field));
        if (k >= record.size()) {
            return true;
        }
        ++k;  // the comma
    }
}

// Accepts only text that is a number from end to end: from_chars stops at the x of "12x", so
// `stop` falls short, and a value too large for T comes back as an error. Leading spaces and a
// plus sign are refused too.
template <typename T>
bool read_whole(const std::string& text, T& value)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return !text.empty() && error == std::errc() && stop == text.data() + text.size();
}

// "D.DD" as hundredths.
bool read_hundredths(const std::string& text, std::uint64_t& hundredths)
{
    // Exactly two digits must follow the dot: "123.45" gives 12345, while "5.7" is refused. The
    // limit on `whole` keeps the multiplication far from overflow. Leading zeros pass here, but
    // the caller's comparison with the written form catches them.
    const std::size_t dot = text.find('.');
    std::uint64_t whole = 0;
    std::uint64_t part = 0;
    if (dot == std::string::npos || text.size() != dot + 3 || !read_whole(text.substr(0, dot), whole) ||
        !read_whole(text.substr(dot + 1), part) || whole > 1000) {
        return false;
    }
    hundredths = whole * 100 + part;
    return true;
}

// The variant of one line's fields, or why it is not one of this run's.
std::string read_variant(const std::vector<std::string>& fields, const tune_setup& setup, std::size_t opponents,
                         variant_result& r, bool& assembled)
{
    // The caller has already checked the number of fields, so the indexes below are in range.
    // After the constants come score, std_error, wins, losses and ties, then the opponents from
    // count + 5, then the message: field 10 for two constants and three opponents.
    const std::size_t count = setup.constants.size();
    r.values.assign(count, 0);
    for (std::size_t c = 0; c < count; ++c) {
        if (!read_whole(fields[c], r.values[c])) {
            return "'" + fields[c] + "' is not a whole number for " + setup.constants[c].name;
        }
    }
    if (!on_grid(setup.constants, r.values)) {
        return "the values are not a variant of this run's --vary ranges";
    }
    // An empty score marks a variant that did not assemble, the way format_tune_csv_row writes it.
    assembled = !fields[count].empty();
    if (!assembled) {
        return fields[count + 5 + opponents].empty() ? "a variant without a score needs its message" : "";
    }
    const auto rounds = static_cast<std::uint64_t>(setup.parameters.rounds);
    r.assembled = true;
    // Each count is held to the total before they are added, because three huge values could wrap
    // around to the right sum. With 100 rounds and three opponents the total must be 300.
    if (!read_whole(fields[count + 2], r.wins) || !read_whole(fields[count + 3], r.losses) ||
        !read_whole(fields[count + 4], r.ties) || r.wins > rounds * opponents || r.losses > rounds * opponents ||
        r.ties > rounds * opponents || r.wins + r.losses + r.ties != rounds * opponents) {
        return "wins, losses and ties are not " + std::to_string(rounds * opponents) + " rounds in all";
    }
    r.opponent_points.assign(opponents, 0);
    for (std::size_t k = 0; k < opponents; ++k) {
        std::uint64_t hundredths = 0;
        const std::string& field = fields[count + 5 + k];
        // Points from the score rounded to two decimals; the nearest whole number writes the same
        // field again, which the check below makes sure of.
        if (!read_hundredths(field, hundredths) || hundredths > 30000) {
            return "'" + field + "' is not a score";
        }
        // Adding 5000 before the division rounds to the nearest point. For "133.33" over 3 rounds,
        // 13333 * 3 + 5000 = 44999 gives 4 points, and 400 / 3 is written as 133.33 again.
        // "133.50" also gives 4 points, so its text differs and it is refused.
        r.opponent_points[k] = (hundredths * rounds + 5000) / 10000;
        if (format_score(opponent_score(r, k, setup.parameters.rounds)) != field) {
            return "the score " + field + " against opponent " + std::to_string(k + 1) + " is not one of " +
                   std::to_string(rounds) + " rounds";
        }
    }
    // Compared as text because the file holds only two decimals. It must come after the counts and
    // points are filled in, since both figures are worked out from `r`.
    if (fields[count] != format_score(variant_score(r)) ||
        fields[count + 1] != format_score(variant_standard_error(r))) {
        return "score and std_error do not follow from wins, losses and ties";
    }
    if (!fields[count + 5 + opponents].empty()) {
        return "a variant with a score has a message";
    }
    return {};
}

}  // namespace

// Goes through the text once, cutting it into records at line ends outside quotes: first the run's
// line, then the header, then the variants. `out` is cleared at the start, but after a failure it
// still holds the variants read before the bad line, so use it only when the status is ok.
status read_held_variants(const std::string& name, std::string_view text, const tune_setup& setup,
                          std::size_t opponents, held_variants& out)
{
    out = held_variants{};
    const std::size_t plain = setup.constants.size() + 5 + opponents + 1;
    std::size_t columns = 0;
    std::size_t line = 1;
    std::size_t start = 0;
    bool quoted = false;
    std::vector<std::string> fields;
    auto fail = [&](std::size_t at, const std::string& why) {
        return status_error(error_code::tune_resume, name + ":" + std::to_string(at) + ": " + why);
    };
    std::size_t record_line = 1;
    // The loop takes one step past the last character, so that the end of the text is handled in
    // here, where an unfinished record can be noticed.
    for (std::size_t k = 0; k <= text.size(); ++k) {
        const bool at_end = k == text.size();
        if (!at_end && text[k] == '"') {
            // A doubled quote flips this twice and leaves it as it was, so pairs need no special
            // case; split_fields checks later whether the quotes are well placed.
            quoted = !quoted;
            continue;
        }
        if (!at_end && (quoted || !text.substr(k).starts_with(CSV_LINE_END))) {
            // Line breaks inside a record are counted too, so that messages name the right line
            // for the records after it.
            if (text[k] == '\n') {
                ++line;
            }
            continue;
        }
        if (at_end) {
            if (start < text.size()) {
                if (columns == 0) {
                    return fail(record_line, "the file ends before its header is whole");
                }
                // A last record without its line end may have been cut off in the middle of a
                // number and still look valid, so it is dropped and reported through this flag,
                // not as an error.
                out.dropped_last = true;
            }
            break;
        }
        const std::string_view record = text.substr(start, k - start);
        // The first record is the run's line, which is passed over here without being split.
        if (record_line > 1) {
            if (!split_fields(record, fields)) {
                return fail(record_line, "a quote out of place");
            }
            // `columns` stays 0 until the header has been read, which tells the header from the
            // variants. Two extra columns are allowed for a file with confirmations, and each
            // later record must have the header's count.
            if (columns == 0) {
                if (fields.size() != plain && fields.size() != plain + 2) {
                    return fail(record_line, "the header has " + std::to_string(fields.size()) + " columns, not the " +
                                                 std::to_string(plain) + " of this run's constants and opponents");
                }
                columns = fields.size();
            } else {
                if (fields.size() != columns) {
                    return fail(record_line,
                                std::to_string(fields.size()) + " fields, not the header's " + std::to_string(columns));
                }
                variant_result r;
                bool assembled = false;
                if (std::string why = read_variant(fields, setup, opponents, r, assembled); !why.empty()) {
                    return fail(record_line, why);
                }
                // emplace does not overwrite, so for a repeated variant `held` is the earlier
                // entry. A repeat with the same results is accepted; one with other results fails,
                // as nothing tells which is right.
                const auto [held, added] = out.results.emplace(r.values, r);
                if (assembled && !added &&
                    (held->second.wins != r.wins || held->second.losses != r.losses || held->second.ties != r.ties ||
                     held->second.opponent_points != r.opponent_points)) {
                    return fail(record_line, "the variant is there twice with other results");
                }
                // Only variants with results are held, so the entry just made for a failed one is
                // taken out again. Without the test of `added` this could erase results from an
                // earlier line.
                if (!assembled && added) {
                    out.results.erase(held);
                }
            }
        }
        // The line end is two characters long: `k` stands on the first, this moves it to the
        // second, and the loop's own step goes on to the next record.
        ++k;  // the '\n' of the line end
        start = k + 1;
        record_line = ++line;
    }
    // Reached when the text is empty or holds the run's line and nothing more.
    if (columns == 0) {
        return fail(record_line, "no header after the run's line");
    }
    return status_ok();
}

}  // namespace redtrace
