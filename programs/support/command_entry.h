// The one way into a command: its line read through its option table, --help, --version and usage errors.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programs/support/option_table.h"

namespace redtrace {

// What reading a command line decided: run the command, or end it now with `exit_status`
// (0 after --help or --version, 2 after a usage error; what it says is already printed).
struct command_start {
    enum class next_step { run, exit };
    next_step next = next_step::run;
    int exit_status = 0;

    bool run() const { return next == next_step::run; }
};

// A command as the entry reads it. Its table holds its own options; the entry adds --help and
// --version after them (their help lines are the command text's). trace-report takes no
// options, every word being a trace file, so it has a text for its man page and no definition.
template <class Record>
struct command_definition {
    const command_text& text;
    std::span<const option_row<Record>> options;
    // Once every option is read: the operands into the record and the checks that span several
    // options. Returns the usage error, or "". Not called after --help or --version.
    std::string (*finish)(Record& record, std::span<const char* const> operands);
};

// The parts of the entry that do not depend on the record, for the templates below.

// The --help and --version rows of `text`.
std::vector<option_doc> entry_option_docs(const command_text& text);

// After the options were applied: prints the usage error, the help or the version as the line
// asks (in that order) and says whether to go on to the operands.
command_start entry_first_outcome(const command_text& text, std::span<const option_doc> docs, const std::string& error,
                                  bool help, bool version);

// Prints "<program>: <message>" and the usage on standard error (text made printable there);
// returns 2.
int entry_usage_error(const command_text& text, std::span<const option_doc> docs, std::string_view message);

// The command's rows and then --help and --version: what --help and the man page show.
template <class Record>
std::vector<option_doc> command_option_docs(const command_definition<Record>& command)
{
    std::vector<option_doc> docs = option_docs<Record>(command.options);
    for (const option_doc& doc : entry_option_docs(command.text)) {
        docs.push_back(doc);
    }
    return docs;
}

// A usage error found after the line was read (by the command itself): the message and the
// usage on standard error. Returns 2.
template <class Record>
int command_usage_error(const command_definition<Record>& command, std::string_view message)
{
    return entry_usage_error(command.text, command_option_docs(command), message);
}

// Reads argv into `record`: an unknown option anywhere or a value refused (in order) is a usage
// error; then --help, then --version; then `finish` with the operands.
template <class Record>
command_start start_command(int argc, char** argv, const command_definition<Record>& command, Record& record)
{
    const std::vector<option_doc> docs = command_option_docs(command);
    std::vector<matched_option> matched;
    option_operands line = match_options(argc, argv, docs, matched);
    if (line.error.empty()) {
        line.error = apply_options(command.options, std::span<const matched_option>(matched), record);
    }
    bool help = false;
    bool version = false;
    for (const matched_option& option : matched) {
        help = help || option.row == command.options.size();
        version = version || option.row == command.options.size() + 1;
    }
    const command_start first = entry_first_outcome(command.text, docs, line.error, help, version);
    if (!first.run() || command.finish == nullptr) {
        return first;
    }
    const std::string error = command.finish(record, line.words);
    if (!error.empty()) {
        return {command_start::next_step::exit, entry_usage_error(command.text, docs, error)};
    }
    return first;
}

}  // namespace redtrace
