// Labels and predefined constants as values of names.
#include "assembler/name_scope.h"

#include <utility>

namespace redtrace {

// Writes `value` only on a match, and matches case exactly. `current` matters to CURLINE alone, so
// define_label can pass 0 when it only asks whether a name is taken.
bool predefined_value(const redcode_parameters& parameters, std::string_view word, std::int64_t current,
                      std::int64_t* value)
{
    // Every predefined name is upper case and at least six letters long.
    if (word.size() < 6 || word[0] < 'C' || word[0] > 'W') {
        // This turns most words away before the table is built. A new name that is shorter than
        // six letters, or starts outside C to W, would never be found unless this test changes
        // too.
        return false;
    }
    const redcode_parameters& p = parameters;
    const std::pair<std::string_view, std::int64_t> constants[] = {
        {"CORESIZE", p.core_size},
        {"MAXPROCESSES", p.max_processes},
        {"MAXCYCLES", p.cycles},
        {"MAXLENGTH", p.max_length},
        {"MINDISTANCE", p.min_distance},
        {"PSPACESIZE", effective_pspace_size(p)},
        {"ROUNDS", p.rounds},
        {"WARRIORS", p.warriors},
        {"READLIMIT", p.core_size},
        {"WRITELIMIT", p.core_size},
        {"CURLINE", current},
        {"VERSION", LANGUAGE_VERSION},
    };
    for (const auto& [constant, constant_value] : constants) {
        if (word == constant) {
            *value = constant_value;
            return true;
        }
    }
    return false;
}

// Each lookup holds a pointer and an index, so that std::function keeps it without allocating.
name_lookup absolute_lookup(const name_scope& scope, std::uint32_t current)
{
    return [s = &scope, current](std::string_view word, std::int64_t* value) {
        const auto found = s->labels->find(std::string(word));
        if (found != s->labels->end()) {
            *value = found->second;
            return true;
        }
        return predefined_value(*s->parameters, word, current, value);
    };
}

name_lookup relative_lookup(const name_scope& scope, std::uint32_t current)
{
    return [s = &scope, current](std::string_view word, std::int64_t* value) {
        const auto found = s->labels->find(std::string(word));
        // A label at index 2 read from instruction 5 gives -3. Both indices are widened to signed
        // first, since unsigned subtraction would wrap.
        if (found != s->labels->end()) {
            *value = static_cast<std::int64_t>(found->second) - static_cast<std::int64_t>(current);
            return true;
        }
        // CURLINE stays the absolute index here; only labels become distances.
        return predefined_value(*s->parameters, word, current, value);
    };
}

}  // namespace redtrace
