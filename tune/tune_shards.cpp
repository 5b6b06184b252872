// A tuning run's identifier, its shards' first line, and the shards' CSVs merged.
#include "tune/tune_shards.h"

#include <charconv>
#include <vector>

#include "common/csv_writer.h"
#include "common/sha256.h"

namespace redtrace {

// Builds one text of newline-ended lines and hashes it. Any change to that text, even to the order
// of its lines, gives another identifier, so CSVs already written would no longer match their run.
// `identity.setup` must be set: it is null by default and is dereferenced here.
std::string tune_run_identifier(const tune_run_identity& identity)
{
    const tune_setup& setup = *identity.setup;
    const battle_parameters& p = setup.parameters;
    std::string text = "redtrace tune run 1\n";
    append_parameter_identity(p, text);
    text += std::string("search=") + tune_search_name(identity.search) + "\n";
    text += "budget=" + std::to_string(identity.budget) + "\n";
    // The order of the constants counts, as it decides which values a variant number stands for. A
    // constant `step` over 2..10 by 4 adds "vary=step=2..10/4".
    for (const tuned_constant& c : setup.constants) {
        text += "vary=" + c.name + "=" + std::to_string(c.low) + ".." + std::to_string(c.high) + "/" +
                std::to_string(c.step) + "\n";
    }
    text += "warrior=" + identity.warrior_sha256 + "\n";
    for (const std::string& digest : identity.opponent_sha256) {
        text += "opponent=" + digest + "\n";
    }
    return sha256_hex(text);
}

std::string tune_run_line(const std::string& identifier)
{
    return "# warrior-tune run " + identifier + std::string(CSV_LINE_END);
}

// Takes the first line of a whole run and of a shard alike, since the ID ends at the first space
// or line end. `identifier` is to be used only when this returns true.
bool tune_csv_identifier(std::string_view text, std::string& identifier)
{
    constexpr std::string_view prefix = "# warrior-tune run ";
    if (!text.starts_with(prefix)) {
        return false;
    }
    // `end` equal to the prefix's size means an empty ID, and npos a line that never ended. A '\r'
    // counts only as the start of the full CSV line end.
    const std::size_t end = text.find_first_of(" \r\n", prefix.size());
    if (end == std::string_view::npos || end == prefix.size() ||
        (text[end] == '\r' && !text.substr(end).starts_with(CSV_LINE_END))) {
        return false;
    }
    identifier = std::string(text.substr(prefix.size(), end - prefix.size()));
    return text[end] == ' ' || text[end] == '\r';
}

// read_shard takes this line apart by its fixed words, so the two must change together. Shard 1 of
// 3 in a run of 10 variants reads "shard 1/3 of 10 variants" after the ID.
std::string tune_shard_line(const std::string& identifier, std::uint64_t index, std::uint64_t count,
                            std::uint64_t variants)
{
    return "# warrior-tune run " + identifier + " shard " + std::to_string(index) + "/" + std::to_string(count) +
           " of " + std::to_string(variants) + " variants" + std::string(CSV_LINE_END);
}

namespace {

// One shard's CSV taken apart. Row j is variant `index + j * count` of the whole run, the
// numbering merge_tune_shards relies on.
struct shard_file {
    std::string identifier;
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    std::uint64_t variants = 0;
    std::string header;             // with its line end
    std::vector<std::string> rows;  // each with its line end
};

// The whole of `text` must be digits: a sign, a blank, trailing characters or a value above 64
// bits all give false.
bool read_number(std::string_view text, std::uint64_t& value)
{
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return !text.empty() && error == std::errc() && stop == text.data() + text.size();
}

// The CSV records of `text` from `at`, each ending in CRLF outside quotes.
bool split_records(std::string_view text, std::size_t at, std::vector<std::string>& records)
{
    // A doubled quote inside a quoted field flips this twice and leaves it as it was, so a line
    // end within quotes never splits a record.
    bool quoted = false;
    std::size_t start = at;
    for (std::size_t k = at; k < text.size(); ++k) {
        if (text[k] == '"') {
            quoted = !quoted;
        } else if (!quoted && text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') {
            records.emplace_back(text.substr(start, k + 2 - start));
            start = k + 2;
            ++k;
        }
    }
    // Bytes left after the last line end, or a quote never closed, mean a cut file. Nothing at all
    // after `at` gives true with no records, which the caller tests for.
    return start == text.size();
}

// Returns "" when the shard is sound, else the message for the user; `out` is complete only in the
// first case.
std::string read_shard(const std::string& name, std::string_view text, shard_file& out)
{
    const std::string_view prefix = "# warrior-tune run ";
    const std::size_t end = text.find(CSV_LINE_END);
    if (!text.starts_with(prefix) || end == std::string_view::npos) {
        return name + " is not a shard's CSV of warrior-tune --shard: its first line is not '# warrior-tune run ...'";
    }
    std::string_view first = text.substr(prefix.size(), end - prefix.size());
    const std::size_t space = first.find(' ');
    const std::size_t slash = first.find('/');
    const std::size_t of = first.find(" of ");
    // Besides the wording, this fixes the order space, '/', " of ", so that the lengths subtracted
    // below for K and M cannot wrap.
    if (space == std::string_view::npos || slash == std::string_view::npos || of == std::string_view::npos ||
        first.substr(space, 7) != " shard " || !first.ends_with(" variants") || slash < space || of < slash) {
        return name + ": its first line is not '# warrior-tune run ID shard K/M of N variants'";
    }
    out.identifier = std::string(first.substr(0, space));
    const std::size_t after_shard = space + 7;
    // The 9 is the length of " variants". "ID shard 1/3 of 10 variants" gives index 1, count 3,
    // variants 10. A count of 0 is refused because the share is divided by it, and K must be below
    // M because it indexes a table of M entries.
    if (!read_number(first.substr(after_shard, slash - after_shard), out.index) ||
        !read_number(first.substr(slash + 1, of - slash - 1), out.count) ||
        !read_number(first.substr(of + 4, first.size() - of - 4 - 9), out.variants) || out.count == 0 ||
        out.index >= out.count) {
        return name + ": its first line is not '# warrior-tune run ID shard K/M of N variants' with K < M";
    }
    std::vector<std::string> records;
    if (!split_records(text, end + CSV_LINE_END.size(), records) || records.empty()) {
        return name + ": the CSV after the first line is cut short";
    }
    out.header = records.front();
    out.rows.assign(records.begin() + 1, records.end());
    // How many v below N have v % M == K, a division rounded up. With N = 10 and M = 3, shards 0,
    // 1 and 2 hold 4, 3 and 3. The test against `index` keeps the unsigned subtraction from
    // wrapping when there are fewer variants than shards.
    const std::uint64_t share = out.variants > out.index ? (out.variants - out.index + out.count - 1) / out.count : 0;
    // The exact count is what lets the merge index `rows` without a bounds check.
    if (out.rows.size() != share) {
        return name + ": shard " + std::to_string(out.index) + "/" + std::to_string(out.count) + " holds " +
               std::to_string(out.rows.size()) + " variants, not its " + std::to_string(share) + " of " +
               std::to_string(out.variants);
    }
    return {};
}

}  // namespace

// Checks each file by itself, then against the first one, then looks for gaps. `out` is written
// only once all checks have passed. `names` needs an entry for each of `texts`.
status merge_tune_shards(std::span<const std::string> names, std::span<const std::string> texts, std::string& out)
{
    // Sized once and not grown afterwards, because `by_index` keeps pointers to its elements.
    std::vector<shard_file> shards(texts.size());
    std::vector<const shard_file*> by_index;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string problem = read_shard(names[k], texts[k], shards[k]);
        const shard_file& s = shards[k];
        if (problem.empty() && k > 0) {
            const shard_file& first = shards[0];
            if (s.identifier != first.identifier) {
                problem = names[k] + " is a shard of another tuning run than " + names[0];
            } else if (s.count != first.count || s.variants != first.variants || s.header != first.header) {
                problem = names[k] + " does not split the run as " + names[0] + " does";
            }
        }
        if (problem.empty()) {
            // Only the first file changes the size: later ones have been checked to have the same
            // count, so the entries already set stay.
            by_index.resize(s.count, nullptr);
            if (by_index[s.index] != nullptr) {
                problem = names[k] + ": shard " + std::to_string(s.index) + " is given twice";
            } else {
                by_index[s.index] = &s;
            }
        }
        if (!problem.empty()) {
            return status_error(error_code::merge_mismatch, problem);
        }
    }
    for (std::size_t k = 0; k < by_index.size(); ++k) {
        if (by_index[k] == nullptr) {
            return status_error(error_code::merge_mismatch, "shard " + std::to_string(k) + "/" +
                                                                std::to_string(by_index.size()) +
                                                                " is missing: give every shard's CSV once");
        }
    }
    // Each accepted shard has a count of at least 1, so an empty table means that `texts` was
    // empty.
    if (by_index.empty()) {
        return status_error(error_code::merge_mismatch, "no shard's CSV given");
    }
    out = tune_run_line(by_index[0]->identifier) + by_index[0]->header;
    const std::uint64_t count = by_index.size();
    // Undoes the split by remainder: with 3 shards, variant 7 is row 2 of shard 1, which holds
    // variants 1, 4 and 7.
    for (std::uint64_t v = 0; v < by_index[0]->variants; ++v) {
        out += by_index[v % count]->rows[v / count];
    }
    return status_ok();
}

}  // namespace redtrace
