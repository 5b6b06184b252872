// A command's options as one table: parsing, value errors, --help and the man page all come from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace redtrace {

enum class value_kind {
    none,    // a flag: "--json"
    number,  // a decimal integer within [low, high]
    text,    // any word: "--out DIR"
};

// What --help and the man page tell of one option, and how its value is read.
struct option_doc {
    std::string_view name;  // with its leading "--"
    char short_name;        // 0 for none
    value_kind kind;
    std::string_view value_name;  // how the value is shown: "N", "DIR"
    std::int64_t low;             // the range of a number
    std::int64_t high;
    std::string_view help;  // one help line; a '\n' in it starts a continuation line
    // The values the help line shows are written once, where they are defined: in `help`,
    // "{low}" and "{high}" stand for the range and "{default}" for `default_value`, and
    // `help_text`, when set, makes the line from a table instead of `help`.
    std::int64_t default_value = 0;
    std::string (*help_text)() = nullptr;
};

// The help line of `doc` as --help and the man page show it, its values filled in.
std::string option_help(const option_doc& doc);

// An option's value as its setter receives it.
struct option_value {
    const char* text;     // the word given; null for a flag
    std::int64_t number;  // the number, within the row's range, for value_kind::number
};

// Stores an option in the command's record; returns an empty string, or why the value is not
// accepted (a usage error).
template <class Record>
using option_setter = std::string (*)(Record& record, const option_value& value);

// One row of a command's table: the option and what it sets.
template <class Record>
struct option_row {
    option_doc doc;
    option_setter<Record> set;
};

// The words of a command that are not options.
struct option_operands {
    std::vector<const char*> words;  // in order; "-" is an operand, and so is every word after "--"
    std::string error;               // non-empty when the line could not be read
};

// The text around a command's options in --help and the man page.
struct command_text {
    std::string_view name;                                // "warrior-asm"
    std::string_view summary;                             // what it does, for the man page's NAME line
    std::string_view synopsis;                            // the usage line after "usage: "
    std::string_view description;                         // --help's lines between the usage line and the options
    std::string_view footer;                              // --help's lines after the options
    std::string_view exit_status;                         // the man page's EXIT STATUS section
    std::size_t help_column;                              // where --help starts the help lines of the options
    std::string_view help_line = "print this help";       // what --help and the man page say of --help
    std::string_view version_line = "print the version";  // ... and of --version
    std::string (*footer_table)() = nullptr;              // --help's lines after the footer, made from a table
};

// The usage error for a number outside its row's range or not a number at all:
// "--core-size: 'abc' is not a number from 1 to 65536".
std::string bad_number_message(const option_doc& doc, std::string_view value);

// One option of a read command line: the row it matched and its value word.
struct matched_option {
    std::size_t row;
    const char* value;  // null for a flag
};

// Reads argv[1 ..] against the rows: "--name VALUE", "--name=VALUE", "-c VALUE", flags, "--"
// and operands. An unknown option, a missing value or a value given to a flag sets `error`.
option_operands match_options(int argc, char** argv, std::span<const option_doc> docs,
                              std::vector<matched_option>& matched);

// The whole of `text` as a decimal integer within [low, high]; false for anything else.
bool parse_integer(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value);

// --help's text: "usage: SYNOPSIS", the description, one line per option, the footer.
std::string format_help(const command_text& text, std::span<const option_doc> docs);

template <class Record>
std::vector<option_doc> option_docs(std::span<const option_row<Record>> table)
{
    std::vector<option_doc> docs;
    for (const option_row<Record>& row : table) {
        docs.push_back(row.doc);
    }
    return docs;
}

// Hands each matched option of `table` in order, its value checked against its row, to the
// row's setter; returns the first value refused (a usage error), or "". Matches past the end of
// the table are left to the caller.
template <class Record>
std::string apply_options(std::span<const option_row<Record>> table, std::span<const matched_option> matched,
                          Record& record)
{
    for (const matched_option& option : matched) {
        if (option.row >= table.size()) {
            continue;
        }
        const option_row<Record>& row = table[option.row];
        option_value value{option.value, 0};
        if (row.doc.kind == value_kind::number &&
            !parse_integer(option.value, row.doc.low, row.doc.high, &value.number)) {
            return bad_number_message(row.doc, option.value);
        }
        std::string error = row.set(record, value);
        if (!error.empty()) {
            return error;
        }
    }
    return {};
}

// Reads the command line into `record` through the table. The line is read whole first, so an
// unknown option anywhere is the error; then each value in order is checked against its row
// and handed to its setter, and the first one refused is the error.
template <class Record>
option_operands parse_options(int argc, char** argv, std::span<const option_row<Record>> table, Record& record)
{
    const std::vector<option_doc> docs = option_docs(table);
    std::vector<matched_option> matched;
    option_operands operands = match_options(argc, argv, docs, matched);
    if (operands.error.empty()) {
        operands.error = apply_options(table, std::span<const matched_option>(matched), record);
    }
    return operands;
}

// What a setter reaches through a chain of member pointers, e.g.
// store_number<&battle_command::parameters, &battle_parameters::rounds>.
template <class Member>
struct member_pointer;
template <class Record, class Field>
struct member_pointer<Field Record::*> {
    using record = Record;
};
template <auto first>
using record_of = typename member_pointer<decltype(first)>::record;

template <auto first, auto... rest>
auto& member_at(record_of<first>& record)
{
    if constexpr (sizeof...(rest) == 0) {
        return record.*first;
    } else {
        return member_at<rest...>(record.*first);
    }
}

// Setters for the plain cases. A number's row range is what makes it fit the member's type.
template <auto first, auto... rest>
std::string store_number(record_of<first>& record, const option_value& value)
{
    auto& field = member_at<first, rest...>(record);
    field = static_cast<std::remove_reference_t<decltype(field)>>(value.number);
    return {};
}

template <auto first, auto... rest>
std::string store_true(record_of<first>& record, const option_value&)
{
    member_at<first, rest...>(record) = true;
    return {};
}

template <auto first, auto... rest>
std::string store_text(record_of<first>& record, const option_value& value)
{
    member_at<first, rest...>(record) = value.text;
    return {};
}

}  // namespace redtrace
