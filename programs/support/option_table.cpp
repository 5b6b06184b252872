// Reading a command line through a command's option table, and --help made from the table.
#include "programs/support/option_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace redtrace {

namespace {

// Turns argv into matched table rows and operand words, and turns the same rows into --help text.
// match_options finds each option's row through find_long or find_short and records the row's
// index with a pointer to the value word, unconverted; parse_integer reads a number only later,
// when the options are applied. option_help fills in the numbers of one help line, and format_help
// lays those lines out in columns. Nothing is kept between calls, and matched values and operands
// point into argv, which must outlive them.
const option_doc* find_long(std::span<const option_doc> docs, std::string_view name)
{
    for (const option_doc& doc : docs) {
        if (doc.name == name) {
            return &doc;
        }
    }
    return nullptr;
}

// A row with short_name 0 has no short form, so it is passed over whatever `name` is.
const option_doc* find_short(std::span<const option_doc> docs, char name)
{
    for (const option_doc& doc : docs) {
        if (doc.short_name != 0 && doc.short_name == name) {
            return &doc;
        }
    }
    return nullptr;
}

}  // namespace

// The message names the long option even when the user typed the short one.
std::string bad_number_message(const option_doc& doc, std::string_view value)
{
    return std::string(doc.name) + ": '" + std::string(value) + "' is not a number from " + std::to_string(doc.low) +
           " to " + std::to_string(doc.high);
}

option_operands match_options(int argc, char** argv, std::span<const option_doc> docs,
                              std::vector<matched_option>& matched)
{
    option_operands line;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        const std::string_view text(word);
        // The length test makes a lone "-" and an empty word operands, and it guards the reads of
        // text[0] and text[1].
        if (options_ended || text.size() < 2 || text[0] != '-') {
            line.words.push_back(word);
            continue;
        }
        if (text == "--") {
            options_ended = true;
            continue;
        }
        const option_doc* known = nullptr;
        const char* value = nullptr;
        bool inline_value = false;
        if (text.starts_with("--")) {
            const std::size_t equals = text.find('=');
            // In "--rounds=5" the '=' is at 8, so the lookup sees "--rounds" and the value starts
            // at 9, "5". Without '=' the position is npos and substr takes the whole word.
            // "--out=" gives an empty value, which still counts as given.
            known = find_long(docs, text.substr(0, equals));
            if (equals != std::string_view::npos) {
                value = word + equals + 1;
                inline_value = true;
            }
        } else if (text.size() == 2) {
            known = find_short(docs, text[1]);
        } else if (const option_doc* glued = find_short(docs, text[1]);
                   glued != nullptr && glued->kind != value_kind::none) {
            // -DNAME=VALUE: a short option's value may follow it in the same word.
            known = glued;
            value = word + 2;
            inline_value = true;
        }
        if (known == nullptr) {
            // A longer word whose first letter is a flag, or no option at all, also ends here:
            // flags are not bundled. The name is cut at '=', so "--foo=3" is reported as '--foo'.
            line.error = "unknown option '" + std::string(text.substr(0, text.find('='))) + "'";
            return line;
        }
        if (known->kind == value_kind::none) {
            if (inline_value) {
                line.error = "option '" + std::string(known->name) + "' takes no value";
                return line;
            }
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                line.error = "option '" + std::string(known->name) + "' needs a value";
                return line;
            }
            // The next word is taken whatever it looks like, so a negative number works and even
            // "--" becomes a value instead of ending the options.
            value = argv[++i];
        }
        // `known` points into `docs`, so the subtraction gives the row's index. apply_options uses
        // that index on the table the docs were copied from, so both must keep the same order.
        matched.push_back({static_cast<std::size_t>(known - docs.data()), value});
    }
    return line;
}

bool parse_integer(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value)
{
    const char* end = text + std::strlen(text);
    std::int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text, end, parsed, 10);
    // from_chars skips no spaces and takes no '+', but does take '-'. Stopping before the end
    // refuses "12x", and a number too large for 64 bits sets the error. `*value` is written only
    // on success.
    if (text == end || error != std::errc() || stop != end || parsed < low || parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

// Scans the text once from left to right, so inserted numbers are not searched again. With a low
// of 1 and a high of 64, "{low} to {high}" becomes "1 to 64"; a brace that starts no known name is
// copied as it is.
std::string option_help(const option_doc& doc)
{
    const std::string written = doc.help_text != nullptr ? doc.help_text() : std::string(doc.help);
    const struct {
        std::string_view name;
        std::int64_t value;
    } values[] = {{"{low}", doc.low}, {"{high}", doc.high}, {"{default}", doc.default_value}};
    std::string help;
    for (std::size_t k = 0; k < written.size();) {
        bool replaced = false;
        for (const auto& v : values) {
            if (std::string_view(written).substr(k).starts_with(v.name)) {
                help += std::to_string(v.value);
                k += v.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            help += written[k++];
        }
    }
    return help;
}

std::string format_help(const command_text& text, std::span<const option_doc> docs)
{
    std::string help = "usage: " + std::string(text.synopsis) + "\n" + std::string(text.description);
    for (const option_doc& doc : docs) {
        std::string label = "  ";
        if (doc.short_name != 0) {
            label += std::string("-") + doc.short_name + ", ";
        }
        label += doc.name;
        if (doc.kind != value_kind::none) {
            label += ' ';
            label += doc.value_name;
        }
        // With a help column of 23, "  --out DIR" is 11 characters and is padded to 23. A label of
        // 21 still fits with its two spaces; one of 22 gets a line break and 23 spaces instead.
        if (text.help_column != 0 && label.size() + 2 > text.help_column) {
            // Too long to leave two spaces before the help: the help starts on the next line.
            label += '\n';
            label.append(text.help_column, ' ');
        } else {
            // With a help column of 0 the maximum is the label's size plus one, which leaves a
            // single space before the help.
            label.resize(std::max(label.size() + 1, text.help_column), ' ');
        }
        help += label;
        // Continuation lines start at the help column too.
        for (const char c : option_help(doc)) {
            help += c;
            if (c == '\n') {
                help.append(text.help_column, ' ');
            }
        }
        help += '\n';
    }
    help += text.footer;
    if (text.footer_table != nullptr) {
        help += text.footer_table();
    }
    return help;
}

}  // namespace redtrace
