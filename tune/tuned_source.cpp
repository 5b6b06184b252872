// EQU lines found and rewritten in a warrior's source, line by line.
#include "tune/tuned_source.h"

#include <cctype>

namespace redtrace {

namespace {

// The cast is needed because isalnum is undefined for negative char values.
bool name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool blank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the value of `line`'s EQU starts and ends (before a comment and trailing blanks), when
// the line defines `name`.
bool equ_value_of(std::string_view line, std::string_view name, std::size_t& begin, std::size_t& end)
{
    // The name must start the line and end there as a whole word, so "step2 equ 4" does not define
    // `step`. Its case must match.
    if (!line.starts_with(name) || (line.size() > name.size() && name_char(line[name.size()]))) {
        return false;
    }
    std::size_t at = name.size();
    if (at < line.size() && line[at] == ':') {
        ++at;
    }
    const std::size_t gap = at;
    while (at < line.size() && blank(line[at])) {
        ++at;
    }
    // At least one blank must part the name, or its colon, from EQU, and three characters must be
    // left for the loop below to read.
    if (at == gap || line.size() < at + 3) {
        return false;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        if (std::toupper(static_cast<unsigned char>(line[at + k])) != "EQU"[k]) {
            return false;
        }
    }
    at += 3;
    // Rejects a longer word that merely begins with EQU.
    if (at < line.size() && !blank(line[at])) {
        return false;
    }
    while (at < line.size() && blank(line[at])) {
        ++at;
    }
    begin = at;
    end = line.find(';', at);
    if (end == std::string_view::npos) {
        end = line.size();
    }
    // A '\r' is left outside the value, so a source with CRLF line ends keeps them when the value
    // is replaced. With nothing before the comment, `begin` equals `end`.
    while (end > begin && (blank(line[end - 1]) || line[end - 1] == '\r')) {
        --end;
    }
    return true;
}

// Calls `each` with every line of `source` and whether a newline ended it.
template <class Each>
void for_each_line(std::string_view source, Each each)
{
    // A final newline does not produce an extra empty line, and an empty source gives no call at
    // all, so joining the lines again restores the same bytes.
    std::size_t start = 0;
    while (start < source.size()) {
        const std::size_t newline = source.find('\n', start);
        if (newline == std::string_view::npos) {
            each(source.substr(start), false);
            return;
        }
        each(source.substr(start, newline - start), true);
        start = newline + 1;
    }
}

}  // namespace

bool source_defines(std::string_view source, std::string_view name)
{
    bool found = false;
    for_each_line(source, [&](std::string_view line, bool) {
        std::size_t begin = 0;
        std::size_t end = 0;
        found = found || equ_value_of(line, name, begin, end);
    });
    return found;
}

// Copies the source line by line, changing only the values found by equ_value_of. `comment` must
// hold no newline, or its rest would become source text.
std::string write_tuned_source(std::string_view source, std::span<const tuned_constant> constants,
                               const variant_values& values, std::string_view comment)
{
    std::string out;
    const std::string note = ";" + std::string(comment) + "\n";
    bool first = true;
    bool noted = false;
    if (!source.starts_with(";redcode")) {
        out += note;
        noted = true;
    }
    for_each_line(source, [&](std::string_view line, bool newline) {
        std::string text(line);
        for (std::size_t k = 0; k < constants.size() && k < values.size(); ++k) {
            std::size_t begin = 0;
            std::size_t end = 0;
            // Every line that defines a constant is rewritten, not just the first. With the value
            // 7, "step equ 4 ; gap" becomes "step equ 7 ; gap".
            if (equ_value_of(line, constants[k].name, begin, end)) {
                text = std::string(line.substr(0, begin)) + std::to_string(values[k]) + std::string(line.substr(end));
                break;
            }
        }
        out += text;
        if (newline) {
            out += '\n';
        }
        // Reached with `noted` unset only for a first line beginning ";redcode". If that line is
        // the whole source and has no newline, one is added so that the note gets its own line.
        if (first && !noted) {
            out += newline ? "" : "\n";
            out += note;
            noted = true;
        }
        first = false;
    });
    return out;
}

}  // namespace redtrace
