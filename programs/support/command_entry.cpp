// The one way into a command: the parts that do not depend on the command's record.
#include "programs/support/command_entry.h"

#include <cstdio>

#include "common/output.h"
#include "common/version.h"
#include "programs/support/command_line.h"

namespace redtrace {

namespace {

// Decides whether a command ends right after its options are read, and with what status.
// entry_first_outcome tries the error, then help, then version, and otherwise lets the command
// run. Help and version go to standard output and give 1 when finish_standard_output returns
// false; a usage error goes to standard error and gives 2.
int print_help(const std::string& program, std::string_view usage)
{
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return finish_standard_output(program.c_str()) ? 0 : 1;
}

int print_version(const std::string& program)
{
    std::printf("%s %s\n", program.c_str(), REDTRACE_VERSION);
    return finish_standard_output(program.c_str()) ? 0 : 1;
}

}  // namespace

// The order is relied on: start_command takes the row just after the command's own as --help and
// the next as --version.
std::vector<option_doc> entry_option_docs(const command_text& text)
{
    return {
        {"--help", 'h', value_kind::none, "", 0, 0, text.help_line},
        {"--version", 0, value_kind::none, "", 0, 0, text.version_line},
    };
}

int entry_usage_error(const command_text& text, std::span<const option_doc> docs, std::string_view message)
{
    print_diagnostic(text.name, message);
    const std::string usage = format_help(text, docs);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}

command_start entry_first_outcome(const command_text& text, std::span<const option_doc> docs, const std::string& error,
                                  bool help, bool version)
{
    constexpr auto exit = command_start::next_step::exit;
    if (!error.empty()) {
        return {exit, entry_usage_error(text, docs, error)};
    }
    const std::string program(text.name);
    if (help) {
        return {exit, print_help(program, format_help(text, docs))};
    }
    if (version) {
        return {exit, print_version(program)};
    }
    // A default command_start has next set to run, so the caller goes on to the operands.
    return {};
}

}  // namespace redtrace
