// The one way into a command: the parts that do not depend on the command's record.
#include "programs/support/command_entry.h"

#include "programs/support/command_line.h"

namespace redtrace {

std::vector<option_doc> entry_option_docs(const command_text& text)
{
    return {
        {"--help", 'h', value_kind::none, "", 0, 0, text.help_line},
        {"--version", 0, value_kind::none, "", 0, 0, text.version_line},
    };
}

int entry_usage_error(const command_text& text, std::span<const option_doc> docs, std::string_view message)
{
    return usage_error(text.name, message, format_help(text, docs));
}

command_start entry_first_outcome(const command_text& text, std::span<const option_doc> docs,
                                  const std::string& error, bool help, bool version)
{
    constexpr auto exit = command_start::next_step::exit;
    if (!error.empty()) {
        return {exit, entry_usage_error(text, docs, error)};
    }
    const std::string program(text.name);  // the printers take a C string
    if (help) {
        return {exit, print_help(program.c_str(), format_help(text, docs))};
    }
    if (version) {
        return {exit, print_version(program.c_str())};
    }
    return {};
}

}  // namespace redtrace
