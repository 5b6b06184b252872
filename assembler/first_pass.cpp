// The first pass over the lines: expansion, statements, labels, and the limits on what a file costs.
#include "assembler/first_pass.h"

#include <algorithm>
#include <unordered_set>

#include "assembler/assemble.h"
#include "assembler/comment_directive.h"
#include "assembler/expression.h"
#include "assembler/source_token.h"
#include "common/names.h"

namespace redtrace {

namespace {

struct reader {
    const std::vector<source_line>& lines;
    const redcode_parameters& parameters;
    first_pass& pass;
    name_scope scope;
    block_index blocks;

    std::vector<std::string> pending_labels{};
    std::unordered_set<std::string> pending_names{};  // the same names, to find one at once
    std::vector<for_counter> counters{};
    std::size_t for_depth = 0;  // FOR copies being read, one inside the other
    std::size_t lines_used = 0;
    std::size_t bytes_used = 0;
    std::size_t byte_budget = 0;
    std::size_t line_budget = 0;
    bool stopped = false;  // too much expansion or code: read no further
    bool ended = false;    // END was read
};

void error(reader& r, int line, std::string message)
{
    add_error(r.pass.errors, line, std::move(message));
}

// Spends `bytes` of the expansion budget at `line`; false, after the error, once it is spent, and
// then nothing more is read.
bool charge(reader& r, std::size_t bytes, int line)
{
    r.bytes_used += bytes;
    if (r.bytes_used <= r.byte_budget) {
        return true;
    }
    if (!r.stopped) {
        error(r, line, EXPANSION_TOO_LARGE);
    }
    r.stopped = true;
    return false;
}

// The bytes `text` holds beyond `before`, the size of what it was made from.
std::size_t growth(const std::string& text, std::size_t before)
{
    return text.size() - std::min(text.size(), before);
}

// The same start or assertion again, as a FOR block without a counter makes it, is kept once:
// it can only give the same value and the same errors.
void add_start(reader& r, start_event&& event)
{
    std::vector<start_event>& starts = r.pass.starts;
    if (!starts.empty() && starts.back().line == event.line && starts.back().index == event.index &&
        starts.back().expression == event.expression) {
        return;
    }
    if (charge(r, KEPT_ITEM_BYTES, event.line)) {
        starts.push_back(std::move(event));
    }
}

void add_assertion(reader& r, deferred_expression&& assertion)
{
    std::vector<deferred_expression>& asserts = r.pass.asserts;
    if (!asserts.empty() && asserts.back().line == assertion.line && asserts.back().current == assertion.current &&
        asserts.back().expression == assertion.expression) {
        return;
    }
    if (charge(r, KEPT_ITEM_BYTES, assertion.line)) {
        asserts.push_back(std::move(assertion));
    }
}

// Too many errors, too much expansion or code, or END: nothing more is read.
bool done(const reader& r)
{
    return r.stopped || r.ended || r.pass.errors.too_many;
}

std::uint32_t current_index(const reader& r)
{
    return static_cast<std::uint32_t>(r.pass.code.size());
}

void define_label(reader& r, const std::string& label, std::uint32_t index, int line)
{
    std::int64_t ignored = 0;
    if (predefined_value(r.parameters, label, 0, &ignored)) {
        error(r, line, "'" + label + "' is predefined and cannot be a label");
        return;
    }
    if (!r.pass.labels.emplace(label, index).second) {
        error(r, line, "duplicate label '" + label + "'");
        return;
    }
    if (equal_ignoring_case(label, "START")) {
        add_start(r, {line, {}, index});
    }
}

// A label seen twice is reported at once, so that labels waiting for an instruction stay few.
void add_pending_labels(reader& r, const std::vector<std::string>& line_labels, int line)
{
    for (const std::string& label : line_labels) {
        if (r.pass.labels.count(label) != 0 || !r.pending_names.insert(label).second) {
            error(r, line, "duplicate label '" + label + "'");
        } else if (charge(r, KEPT_ITEM_BYTES, line)) {
            r.pending_labels.push_back(label);
        }
    }
}

void attach_pending_labels(reader& r, int line)
{
    for (const std::string& label : r.pending_labels) {
        define_label(r, label, current_index(r), line);
    }
    r.pending_labels.clear();
    r.pending_names.clear();
}

void read_directive(reader& r, std::string_view comment, int line)
{
    comment_directive directive = read_comment_directive(comment);
    switch (directive.kind) {
    case directive_kind::name: r.pass.name = std::move(directive.text); break;
    case directive_kind::author: r.pass.author = std::move(directive.text); break;
    case directive_kind::assertion: {
        // EQU names are put in at the end, so an assertion may stand above the EQU it reads.
        std::string expression = substitute_counters(directive.text, r.counters);
        if (charge(r, growth(expression, directive.text.size()), line)) {
            add_assertion(r, {line, std::move(expression), current_index(r)});
        }
        break;
    }
    case directive_kind::none: break;
    }
}

std::size_t read_line(reader& r, std::size_t i);

void read_range(reader& r, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end && !done(r);) {
        i = read_line(r, i);
    }
}

// The FOR at lines[i] and its block; returns the index of the next line to read.
std::size_t read_for(reader& r, statement& s, int line, std::size_t i)
{
    const std::size_t end = r.lines.size();
    // The last label before FOR names the counter; those before it label the expansion.
    add_pending_labels(r, s.labels, line);
    std::string counter_name;
    if (!r.pending_labels.empty()) {
        counter_name = r.pending_labels.back();
        r.pending_labels.pop_back();
        r.pending_names.erase(counter_name);
    }
    std::int64_t count = 0;
    std::size_t at = 0;
    std::size_t look = 0;
    if (next_source_token(s.count, look).kind == source_token_kind::end) {
        error(r, line, "FOR needs a count");
    } else {
        const expression_value value = read_expression(s.count, at, absolute_lookup(r.scope, current_index(r)));
        look = at;
        const source_token after = next_source_token(s.count, look);
        if (!value.ok) {
            error(r, line, value.error);
        } else if (after.kind != source_token_kind::end) {
            error(r, line, "unexpected " + describe_token(after) + " after the expression");
        } else if (value.value < 0) {
            error(r, line, "FOR count " + std::to_string(value.value) + " is negative");
        } else {
            count = value.value;
        }
    }

    // The block ends at the matching ROF; in a FOR 0 block, which may hold any text, at the first.
    const std::size_t rof = count != 0 ? r.blocks.matching[i] : r.blocks.next[i];
    if (rof >= end) {
        error(r, line, "FOR without ROF");
        return end;
    }
    if (count != 0 && r.for_depth == MAX_FOR_DEPTH) {
        error(r, line, "FOR blocks nested more than " + std::to_string(MAX_FOR_DEPTH) + " deep");
        return rof + 1;
    }
    if (count == 0) {
        for (std::size_t k = i + 1; k < rof; ++k) {
            const std::string_view whole = trim_blanks(r.lines[k].text);
            if (!whole.empty() && whole.front() == ';') {
                read_directive(r, whole, r.lines[k].number);
            }
        }
        return rof + 1;
    }
    for (std::int64_t copy = 1; copy <= count && !done(r); ++copy) {
        // Every copy costs a line, so that an empty block repeated a billion times stops too.
        if (++r.lines_used > r.line_budget) {
            error(r, line, "FOR expands to too many lines");
            r.stopped = true;
            break;
        }
        if (!counter_name.empty()) {
            r.counters.push_back({counter_name, copy});
        }
        ++r.for_depth;
        read_range(r, i + 1, rof);
        --r.for_depth;
        if (!counter_name.empty()) {
            r.counters.pop_back();
        }
    }
    return rof + 1;
}

// False, after the error, when the warrior holds max_length instructions already.
bool room_for_instruction(reader& r, int line)
{
    if (r.pass.code.size() < static_cast<std::size_t>(r.parameters.max_length)) {
        return true;
    }
    error(r, line, "too many instructions: the warrior may hold " + std::to_string(r.parameters.max_length));
    r.stopped = true;
    return false;
}

// Takes statement `s` of lines[i]; returns the index of the next line to read.
std::size_t take_statement(reader& r, statement& s, int line, std::size_t i)
{
    first_pass& pass = r.pass;
    switch (s.kind) {
    case statement_kind::none: add_pending_labels(r, s.labels, line); break;
    case statement_kind::error: error(r, line, std::move(s.error)); break;
    case statement_kind::unknown_opcode:
        if (!room_for_instruction(r, line)) {
            break;
        }
        if (pass.unknown_opcodes.size() <= MAX_REPORTED_ERRORS) {
            pass.unknown_opcodes.emplace_back(line, std::move(s.word));
        }
        add_pending_labels(r, s.labels, line);
        attach_pending_labels(r, line);
        pass.code.push_back({line, false, 0, -1, {}, {}});
        break;
    case statement_kind::instruction:
        add_pending_labels(r, s.labels, line);
        attach_pending_labels(r, line);
        if (!room_for_instruction(r, line)) {
            break;
        }
        pass.code.push_back({line, s.error.empty(), s.opcode, s.modifier, std::move(s.a), std::move(s.b)});
        if (!s.error.empty()) {
            error(r, line, std::move(s.error));
        }
        break;
    case statement_kind::org:
    case statement_kind::end:
        add_pending_labels(r, s.labels, line);
        if (!s.error.empty()) {
            error(r, line, std::move(s.error));
        } else if (!s.expression.empty()) {
            add_start(r, {line, std::move(s.expression), current_index(r)});
        }
        if (s.kind == statement_kind::end) {
            r.ended = true;
            return r.lines.size();
        }
        break;
    case statement_kind::pin:
        add_pending_labels(r, s.labels, line);
        if (!s.error.empty()) {
            error(r, line, std::move(s.error));
        } else if (!s.expression.empty()) {
            pass.pin = deferred_expression{line, std::move(s.expression), current_index(r)};
        }
        break;
    case statement_kind::for_: return read_for(r, s, line, i);
    }
    return i + 1;
}

// Reads lines[i] and, for a FOR, its block; returns the index of the next line to read.
std::size_t read_line(reader& r, std::size_t i)
{
    const source_line& source = r.lines[i];
    r.pass.last_line = std::max(r.pass.last_line, source.number);
    if (++r.lines_used > r.line_budget) {
        error(r, source.number, "FOR expands to too many lines");
        r.stopped = true;
        return r.lines.size();
    }
    // The line as written now; what counters and EQU texts add to it once they are in.
    if (!charge(r, source.text.size(), source.number)) {
        return r.lines.size();
    }
    const std::string_view whole = trim_blanks(source.text);
    if (!whole.empty() && whole.front() == ';') {
        read_directive(r, whole, source.number);
        return i + 1;
    }
    const std::string_view code = code_part(source.text);
    const std::string code_text = substitute_counters(code, r.counters);
    if (!charge(r, growth(code_text, code.size()), source.number)) {
        return r.lines.size();
    }
    std::string message;
    if (read_equ_line(code_text, source.number, r.parameters, r.pass.equs, &message)) {
        if (!message.empty()) {
            error(r, source.number, std::move(message));
        }
        return i + 1;
    }

    std::string substituted;
    std::size_t replaced = 0;
    const bool substituted_ok = substitute_equs(code_text, r.pass.equs, code_text.size() + MAX_SUBSTITUTED_LINE,
                                                substituted, r.pass.equ_uses, source.number, &message, &replaced);
    if (!substituted_ok) {
        // What was put in before the error was work done all the same.
        error(r, source.number, std::move(message));
        charge(r, growth(substituted, code_text.size()) + replaced, source.number);
        return i + 1;
    }
    if (!r.pass.equs.definitions.empty()) {
        substituted = substitute_counters(substituted, r.counters);
    }
    if (!charge(r, growth(substituted, code_text.size()) + replaced, source.number)) {
        return r.lines.size();
    }
    // A multi-line EQU gives several statements, all of this line.
    std::size_t next = i + 1;
    for (std::size_t begin = 0; begin <= substituted.size() && !done(r);) {
        std::size_t stop = substituted.find('\n', begin);
        if (stop == std::string::npos) {
            stop = substituted.size();
        }
        statement s = parse_statement(std::string_view(substituted).substr(begin, stop - begin));
        next = std::max(next, take_statement(r, s, source.number, i));
        begin = stop + 1;
    }
    return next;
}

}  // namespace

first_pass read_first_pass(const std::vector<source_line>& lines, std::size_t source_bytes,
                           const redcode_parameters& parameters, std::span<const constant_definition> constants)
{
    first_pass pass;
    pass.equs = given_constants(constants);
    reader r{lines, parameters, pass, name_scope{&pass.labels, &parameters}, index_blocks(lines)};
    r.byte_budget = source_bytes + EXPANDED_BYTES_ALLOWANCE +
                    EXPANDED_BYTES_PER_INSTRUCTION * static_cast<std::size_t>(parameters.max_length);
    r.line_budget = lines.size() + EXPANDED_LINES_ALLOWANCE +
                    EXPANDED_LINES_PER_INSTRUCTION * static_cast<std::size_t>(parameters.max_length);
    read_range(r, 0, lines.size());
    if (!lines.empty() && !r.ended) {
        pass.last_line = std::max(pass.last_line, lines.back().number);
    }
    // Labels still waiting label the end of the warrior.
    attach_pending_labels(r, pass.last_line);
    pass.bytes_left = r.byte_budget - std::min(r.byte_budget, r.bytes_used);
    return pass;
}

}  // namespace redtrace
