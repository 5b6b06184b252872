// Resolution of the first pass: operand values, start, PIN, assertions, then the messages.
#include "assembler/resolve.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembler/assemble.h"
#include "assembler/expression.h"
#include "assembler/source_token.h"
#include "common/names.h"

namespace redtrace {

namespace {

// The warrior as resolution finds it, before it takes the public form.
struct resolved_warrior {
    // One cell for each pending instruction, in the same order, so that label indices fit both
    // lists.
    std::vector<instruction> code;
    std::uint32_t start = 0;
    bool has_pin = false;
    std::uint16_t pin = 0;
};

// Gives a value only when the whole text is one expression: anything left after it is an error.
// Each empty result has its error recorded already, so callers need not report it again.
std::optional<std::int64_t> evaluate(line_errors& errors, const std::string& expression, const name_lookup& lookup,
                                     int line)
{
    std::size_t at = 0;
    const expression_value value = read_expression(expression, at, lookup);
    if (!value.ok) {
        add_error(errors, line, value.error);
        return std::nullopt;
    }
    const source_token after = next_source_token(expression, at);
    if (after.kind != source_token_kind::end) {
        add_error(errors, line, "unexpected " + describe_token(after) + " after the expression");
        return std::nullopt;
    }
    return value.value;
}

// The remainder takes the sign of `value`, hence the correction: with a core size of 8000, -3
// stays -3 and then becomes 7997. `core_size` must be positive.
std::uint16_t reduce(std::int64_t value, std::int64_t core_size)
{
    std::int64_t reduced = value % core_size;
    if (reduced < 0) {
        reduced += core_size;
    }
    return static_cast<std::uint16_t>(reduced);
}

// Runs once the first pass has indexed every label, so operands may name labels further down. A
// failed expression doesn't stop it, and the remaining ones are still read and reported.
resolved_warrior resolve_code(first_pass& pass, const name_scope& scope, const redcode_parameters& parameters)
{
    resolved_warrior w;
    w.code.reserve(pass.code.size());
    for (std::size_t index = 0; index < pass.code.size(); ++index) {
        const pending_instruction& p = pass.code[index];
        const auto current = static_cast<std::uint32_t>(index);
        if (!p.valid) {
            // An empty cell keeps the place, so the labels and distances of later instructions
            // stay right. The error for this line is recorded elsewhere.
            w.code.push_back({});
            continue;
        }
        const std::optional<std::int64_t> a =
            evaluate(pass.errors, p.a.expression, relative_lookup(scope, current), p.line);
        // Evaluated even when the first operand failed, so one run reports the faults of both.
        const std::optional<std::int64_t> b =
            evaluate(pass.errors, p.b.expression, relative_lookup(scope, current), p.line);
        const unsigned modifier =
            p.modifier >= 0 ? static_cast<unsigned>(p.modifier) : default_modifier(p.opcode, p.a.mode, p.b.mode);
        // The 0 for a failed operand only fills the cell: its recorded error makes make_result
        // withhold the warrior.
        w.code.push_back({make_word(p.opcode, modifier, p.a.mode, p.b.mode),
                          reduce(a.value_or(0), parameters.core_size), reduce(b.value_or(0), parameters.core_size)});
    }

    // The start: the last ORG, END expression or START label; an ORG START without such a label
    // changes nothing, as in load files.
    std::optional<std::pair<int, std::int64_t>> start;
    // Each event that yields a value replaces the one before. ORG 1 followed by a START label at
    // index 3 starts at 3.
    for (const start_event& event : pass.starts) {
        if (event.expression.empty()) {
            start = {event.line, event.index};
        } else if (equal_ignoring_case(event.expression, "START") && pass.labels.count(event.expression) == 0) {
            continue;
        } else if (const auto value =
                       evaluate(pass.errors, event.expression, absolute_lookup(scope, event.index), event.line)) {
            // The value isn't checked here, so an early ORG outside the warrior does no harm when
            // a later event replaces it.
            start = {event.line, *value};
        }
    }
    if (pass.code.empty()) {
        // Said only when nothing else explains it.
        if (pass.errors.entries.empty()) {
            add_error(pass.errors, std::max(pass.last_line, 1), "the warrior has no instructions");
        }
    } else if (start && (start->second < 0 || start->second >= static_cast<std::int64_t>(pass.code.size()))) {
        add_error(pass.errors, start->first,
                  "start " + std::to_string(start->second) + " is outside the warrior (0 .. " +
                      std::to_string(pass.code.size() - 1) + ")");
    } else if (start) {
        w.start = static_cast<std::uint32_t>(start->second);
    }
    if (pass.pin) {
        const deferred_expression& pin = *pass.pin;
        if (const auto value = evaluate(pass.errors, pin.expression, absolute_lookup(scope, pin.current), pin.line)) {
            w.has_pin = true;
            // The PIN keeps its low 16 bits and is not reduced by the core size: -1 becomes 65535
            // and 65541 becomes 5.
            w.pin = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*value));
        }
    }
    return w;
}

// Besides errors, this adds to `equ_uses` the EQU names the assertions read, so it must run before
// word_errors turns those into notes.
void check_assertions(first_pass& pass, const name_scope& scope)
{
    for (const deferred_expression& assertion : pass.asserts) {
        std::string substituted;
        std::string message;
        std::size_t replaced = 0;
        const bool ok =
            substitute_equs(assertion.expression, pass.equs, assertion.expression.size() + MAX_SUBSTITUTED_LINE,
                            substituted, pass.equ_uses, assertion.line, &message, &replaced);
        // EQU texts put into assertions spend what the lines left of the expansion budget.
        const std::size_t grown =
            substituted.size() - std::min(substituted.size(), assertion.expression.size()) + replaced;
        // The growth is what the text gained plus what substitute_equs counts in `replaced`: 10
        // bytes becoming 25 with 4 replaced cost 19. Comparing before subtracting keeps the
        // unsigned `bytes_left` from wrapping. Once the budget is exceeded, the remaining
        // assertions are not read.
        if (grown > pass.bytes_left) {
            add_error(pass.errors, assertion.line, EXPANSION_TOO_LARGE);
            return;
        }
        pass.bytes_left -= grown;
        // Tested after the charge, so a substitution that failed halfway still pays for the text
        // it produced.
        if (!ok) {
            add_error(pass.errors, assertion.line, std::move(message));
            continue;
        }
        const auto value =
            evaluate(pass.errors, substituted, absolute_lookup(scope, assertion.current), assertion.line);
        // Only 0 fails; a negative value passes. An expression without a value was reported by
        // evaluate. The message quotes the assertion before its EQU texts went in.
        if (value && *value == 0) {
            add_error(pass.errors, assertion.line, "assertion failed: " + assertion.expression);
        }
    }
}

// Each error as "FILE:LINE: message", in line order, with a note for each EQU the line used.
std::vector<std::string> word_errors(first_pass& pass, std::string_view file_name)
{
    std::vector<std::pair<int, std::string>>& errors = pass.errors.entries;
    // Errors arrive step by step, not by line: those of the first pass, then opcodes, operands,
    // start, PIN and assertions. The stable sort brings each line's errors together and keeps that
    // order within a line.
    std::stable_sort(errors.begin(), errors.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> lines;
    for (const auto& [line, message] : errors) {
        lines.push_back(std::string(file_name) + ":" + std::to_string(line) + ": " + message);
        // Where the EQU texts put into that line were written.
        const auto uses = pass.equ_uses.find(line);
        if (uses != pass.equ_uses.end()) {
            // The notes follow each error of the line, so a line with two errors lists them twice.
            for (const equ_use& use : uses->second) {
                lines.push_back(std::string(file_name) + ":" + std::to_string(use.line) + ": note: EQU '" + use.name +
                                "', used on line " + std::to_string(line) + ", is defined here");
            }
        }
    }
    if (pass.errors.too_many) {
        lines.push_back(std::string(file_name) + ": too many errors, stopped");
    }
    return lines;
}

// The public result; the warrior only when there is no error.
assembly_result make_result(resolved_warrior&& w, first_pass& pass, std::vector<std::string>&& errors,
                            std::vector<std::string>&& warnings)
{
    assembly_result result;
    // On any error the warrior stays at its default values, while errors and warnings are handed
    // over either way.
    if (errors.empty()) {
        result.warrior.code = std::move(w.code);
        result.warrior.start = w.start;
        result.warrior.has_pin = w.has_pin;
        result.warrior.pin = w.pin;
        result.warrior.name = std::move(pass.name);
        result.warrior.author = std::move(pass.author);
    }
    result.errors = std::move(errors);
    result.warnings = std::move(warnings);
    return result;
}

}  // namespace

// Every step that can add an error comes before word_errors, which sorts and words the list once.
// `pass` is used up: its errors are reordered, its budget is spent, and its name and author may be
// moved out.
assembly_result resolve(first_pass& pass, std::string_view file_name, const redcode_parameters& parameters)
{
    const name_scope scope{&pass.labels, &parameters};
    // The choice of message waits until now because the word may be a label defined further down.
    for (const auto& [line, word] : pass.unknown_opcodes) {
        add_error(
            pass.errors, line,
            pass.labels.count(word) != 0 ? "label '" + word + "' used as an opcode" : "unknown opcode '" + word + "'");
    }
    resolved_warrior w = resolve_code(pass, scope, parameters);
    check_assertions(pass, scope);
    std::vector<std::string> warnings;
    // A warning alone doesn't withhold the warrior, as make_result looks only at the errors.
    if (pass.asserts.empty()) {
        warnings.push_back(std::string(file_name) + ": warning: no ;assert line checks the parameters");
    }
    std::vector<std::string> errors = word_errors(pass, file_name);
    return make_result(std::move(w), pass, std::move(errors), std::move(warnings));
}

}  // namespace redtrace
