// Command-line conventions shared by the commands.
#include "programs/support/command_line.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "common/output.h"
#include "common/version.h"

namespace redtrace {

namespace {

const option_spec* find_long(std::span<const option_spec> specs, std::string_view name)
{
    for (const option_spec& known : specs) {
        if (known.name == name) {
            return &known;
        }
    }
    return nullptr;
}

const option_spec* find_short(std::span<const option_spec> specs, char name)
{
    for (const option_spec& known : specs) {
        if (known.short_name != 0 && known.short_name == name) {
            return &known;
        }
    }
    return nullptr;
}

}  // namespace

command_line parse_command_line(int argc, char** argv, std::span<const option_spec> specs)
{
    command_line line;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        std::string_view text(word);
        if (options_ended || text.size() < 2 || text[0] != '-') {
            line.operands.push_back(word);
            continue;
        }
        if (text == "--") {
            options_ended = true;
            continue;
        }
        const option_spec* known = nullptr;
        const char* value = nullptr;
        bool inline_value = false;
        if (text.starts_with("--")) {
            std::size_t equals = text.find('=');
            known = find_long(specs, text.substr(0, equals));
            if (equals != std::string_view::npos) {
                value = word + equals + 1;
                inline_value = true;
            }
        } else if (text.size() == 2) {
            known = find_short(specs, text[1]);
        }
        if (known == nullptr) {
            std::string_view shown = text.substr(0, text.find('='));
            line.error = "unknown option '" + std::string(shown) + "'";
            return line;
        }
        if (!known->takes_value) {
            if (inline_value) {
                line.error = "option '" + std::string(known->name) + "' takes no value";
                return line;
            }
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                line.error = "option '" + std::string(known->name) + "' needs a value";
                return line;
            }
            value = argv[++i];
        }
        line.options.push_back({known->name, value});
    }
    return line;
}

bool parse_integer(const char* text, std::int64_t low, std::int64_t high, std::int64_t* value)
{
    const char* end = text + std::strlen(text);
    std::int64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text, end, parsed, 10);
    if (text == end || error != std::errc() || stop != end || parsed < low || parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

void print_diagnostic(std::string_view program, std::string_view message)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
                 static_cast<int>(message.size()), message.data());
}

int usage_error(std::string_view program, std::string_view message, std::string_view usage)
{
    print_diagnostic(program, message);
    std::fwrite(usage.data(), 1, usage.size(), stderr);
    return 2;
}

int print_help(const char* program, std::string_view usage)
{
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return finish_standard_output(program) ? 0 : 1;
}

int print_version(const char* program)
{
    std::printf("%s %s\n", program, REDTRACE_VERSION);
    return finish_standard_output(program) ? 0 : 1;
}

}  // namespace redtrace
