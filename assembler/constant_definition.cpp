// Reading NAME=VALUE into a constant for the assembler, with the checks that need no source.
#include "assembler/constant_definition.h"

#include <charconv>
#include <limits>

#include "assembler/name_scope.h"
#include "assembler/source_token.h"
#include "assembler/statement.h"

namespace redtrace {

namespace {

bool is_name(std::string_view text)
{
    if (text.empty() || !is_word_start(text.front())) {
        return false;
    }
    for (const char c : text) {
        if (!is_word_char(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string add_constant_definition(std::vector<constant_definition>& definitions, std::string_view text)
{
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return "'" + std::string(text) + "' is not NAME=VALUE: write the value after '=', as in step=5";
    }
    const std::string name(text.substr(0, equals));
    const std::string_view value_text = text.substr(equals + 1);
    if (!is_name(name)) {
        return "'" + name + "' is not a name: a name holds letters, digits and '_' and starts with a letter or '_'";
    }
    if (keyword_of(name) != keyword_kind::none) {
        return "'" + name + "' is an opcode or pseudo-op and cannot be given a value";
    }
    // Any parameters tell which names are predefined: only the values depend on them.
    if (std::int64_t ignored = 0; predefined_value(redcode_parameters{}, name, 0, &ignored)) {
        return "'" + name + "' is predefined and cannot be given a value: set the parameter it reads instead";
    }
    for (const constant_definition& earlier : definitions) {
        if (earlier.name == name) {
            return "'" + name + "' is given a value twice: give it once";
        }
    }
    // The value: what a source can write as a number with a minus before it.
    std::int64_t value = 0;
    const char* const end = value_text.data() + value_text.size();
    const auto [stop, error] = std::from_chars(value_text.data(), end, value, 10);
    if (value_text.empty() || error != std::errc() || stop != end ||
        value == std::numeric_limits<std::int64_t>::min()) {
        return "the value of '" + name + "', '" + std::string(value_text) + "', is not an integer from " +
               std::to_string(-std::numeric_limits<std::int64_t>::max()) + " to " +
               std::to_string(std::numeric_limits<std::int64_t>::max());
    }
    definitions.push_back({name, value});
    return {};
}

}  // namespace redtrace
