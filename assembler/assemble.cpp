// The assembler: lines, EQU substitution, FOR expansion, statements, then values and checks.
#include "assembler/assemble.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "assembler/expression.h"
#include "assembler/source_lines.h"
#include "assembler/source_token.h"
#include "assembler/source_words.h"
#include "common/names.h"

namespace redtrace {

namespace {

constexpr std::size_t EXTRA_EXPANDED_BYTES = 16u << 20;  // bytes FOR copies may add to the source's own

// A statement's operand as written: its mode and the text of its expression.
struct operand_text {
    unsigned mode = MODE_DIRECT;
    std::string expression;
};

struct pending_instruction {
    int line = 0;
    bool valid = false;  // false after a syntax error: holds the index, assembles nothing
    unsigned opcode = 0;
    int modifier = -1;   // -1: the default for the opcode and modes
    operand_text a;
    operand_text b;
};

// An ORG, an END with an expression or a START label: the last one in the file sets the start.
struct start_event {
    int line = 0;
    std::string expression;  // empty for a START label
    std::uint32_t index = 0; // a START label's index, or CURLINE where the expression stood
};

// A deferred expression: PIN or ;assert, read with absolute label values.
struct deferred_expression {
    int line = 0;
    std::string expression;
    std::uint32_t current = 0;  // CURLINE where it stood
};

struct counter {
    std::string name;
    std::int64_t value;
};

struct equ_definition {
    std::string text;  // lines joined by '\n'
    int line = 0;      // where NAME EQU stands
};

enum class keyword_kind { none, opcode, org, end, pin, equ, for_, rof };

keyword_kind keyword_of(std::string_view word)
{
    // Every opcode and pseudo-op name has three letters.
    if (word.size() != 3) {
        return keyword_kind::none;
    }
    if (find_opcode(word) >= 0) {
        return keyword_kind::opcode;
    }
    if (equal_ignoring_case(word, "ORG")) {
        return keyword_kind::org;
    }
    if (equal_ignoring_case(word, "END")) {
        return keyword_kind::end;
    }
    if (equal_ignoring_case(word, "PIN")) {
        return keyword_kind::pin;
    }
    if (equal_ignoring_case(word, "EQU")) {
        return keyword_kind::equ;
    }
    if (equal_ignoring_case(word, "FOR")) {
        return keyword_kind::for_;
    }
    if (equal_ignoring_case(word, "ROF")) {
        return keyword_kind::rof;
    }
    return keyword_kind::none;
}

bool is_punct(const source_token& token, std::string_view text)
{
    return token.kind == source_token_kind::punctuation && token.text == text;
}

std::string_view trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The text before a ';' comment.
std::string_view code_part(std::string_view text)
{
    const std::size_t semicolon = text.find(';');
    return semicolon == std::string_view::npos ? text : text.substr(0, semicolon);
}

// `word` and a directive name compared without regard to case, the name followed by a blank or
// the end: ";name" is a directive, ";names" is not.
bool starts_directive(std::string_view comment, std::string_view name, std::string_view* rest)
{
    if (comment.size() < name.size() || !equal_ignoring_case(comment.substr(0, name.size()), name)) {
        return false;
    }
    if (comment.size() > name.size() && is_word_char(comment[name.size()])) {
        return false;
    }
    *rest = trim(comment.substr(name.size()));
    return true;
}

// A name or author as it can stand on one comment line: control bytes become blanks, and the
// blanks around it go.
std::string one_line_text(std::string_view text)
{
    std::string line(text);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    return std::string(trim(line));
}

// The first keyword of a line after its labels, unsubstituted: how FOR blocks nest.
keyword_kind block_keyword(std::string_view text)
{
    const std::string_view code = code_part(text);
    std::size_t at = 0;
    for (source_token token = next_source_token(code, at); token.kind == source_token_kind::word;
         token = next_source_token(code, at)) {
        const keyword_kind kind = keyword_of(token.text);
        if (kind != keyword_kind::none) {
            return kind;
        }
        std::size_t look = at;
        if (is_punct(next_source_token(code, look), ":")) {
            at = look;
        }
    }
    return keyword_kind::none;
}

// Where each FOR block ends, found once for the whole file: `matching` holds, for a line whose
// first keyword is FOR, the index of its ROF with blocks nesting; `next` holds, for every line,
// the index of the first ROF line after it. lines.size() means none.
struct block_index {
    std::vector<std::size_t> matching;
    std::vector<std::size_t> next;
};

block_index index_blocks(const std::vector<source_line>& lines)
{
    block_index index{std::vector<std::size_t>(lines.size(), lines.size()),
                      std::vector<std::size_t>(lines.size(), lines.size())};
    std::vector<keyword_kind> kinds(lines.size());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        kinds[i] = block_keyword(lines[i].text);
        if (kinds[i] == keyword_kind::for_) {
            open.push_back(i);
        } else if (kinds[i] == keyword_kind::rof && !open.empty()) {
            index.matching[open.back()] = i;
            open.pop_back();
        }
    }
    for (std::size_t i = lines.size(); i-- > 1;) {
        index.next[i - 1] = kinds[i] == keyword_kind::rof ? i : index.next[i];
    }
    return index;
}

struct assembler {
    std::string_view file_name{};
    const assembly_parameters& parameters;

    std::vector<std::pair<int, std::string>> errors{};
    bool stopped = false;  // too many errors or too much expansion: read no further
    bool ended = false;    // END was read

    std::size_t lines_used = 0;
    std::vector<std::size_t> matching_rof{};  // from index_blocks
    std::vector<std::size_t> next_rof{};
    std::size_t for_depth = 0;  // FOR copies being read, one inside the other
    std::size_t bytes_used = 0;
    std::size_t byte_budget = 0;
    std::size_t line_budget = 0;
    int last_line = 0;

    std::unordered_map<std::string, equ_definition> equs{};
    // For each line that used EQU names: the names and the lines that define them, in order.
    std::unordered_map<int, std::vector<std::pair<std::string, int>>> equ_uses{};

    void note_equ_use(int line, const std::string& word, int definition_line)
    {
        std::vector<std::pair<std::string, int>>& uses = equ_uses[line];
        if (uses.size() < 4 && std::find(uses.begin(), uses.end(), std::pair{word, definition_line}) == uses.end()) {
            uses.emplace_back(word, definition_line);
        }
    }
    std::string continued_equ{};  // the EQU name the next "EQU TEXT" line extends, if any

    std::unordered_map<std::string, std::uint32_t> labels{};
    std::vector<std::string> pending_labels{};
    std::unordered_set<std::string> pending_names{};  // the same names, to find one at once
    std::vector<std::pair<int, std::string>> unknown_opcodes{};  // line, word: resolved at the end

    std::vector<pending_instruction> code{};
    std::vector<start_event> starts{};
    std::optional<deferred_expression> pin{};
    std::vector<deferred_expression> asserts{};
    std::vector<counter> counters{};
    std::string name{};
    std::string author{};

    bool too_many_errors = false;

    // Keeps the first MAX_REPORTED_ERRORS distinct errors; one more stops the reading.
    void error(int line, std::string message)
    {
        std::pair<int, std::string> entry{line, std::move(message)};
        if (std::find(errors.begin(), errors.end(), entry) != errors.end()) {
            return;  // the same fault in another FOR copy
        }
        if (errors.size() >= MAX_REPORTED_ERRORS) {
            too_many_errors = true;
            stopped = true;
            return;
        }
        errors.push_back(std::move(entry));
    }

    std::uint32_t current_index() const { return static_cast<std::uint32_t>(code.size()); }

    bool predefined(std::string_view word, std::int64_t current, std::int64_t* value) const;
    name_lookup absolute_lookup(std::uint32_t current) const;
    name_lookup relative_lookup(std::uint32_t current) const;

    std::string substitute_counters(std::string_view text) const;
    bool substitute_equs(std::string_view text, std::string& out, int depth, std::vector<std::string>& active,
                         std::size_t limit, int line);

    void define_label(const std::string& label, std::uint32_t index, int line);
    void attach_pending_labels(int line);
    void add_pending_labels(const std::vector<std::string>& line_labels, int line);

    void read_range(const std::vector<source_line>& lines, std::size_t begin, std::size_t end);
    std::size_t read_line(const std::vector<source_line>& lines, std::size_t i);
    void read_directive(std::string_view comment, int line);
    std::size_t read_statement(std::string_view text, int line, const std::vector<source_line>& lines, std::size_t i,
                               std::size_t end);
    std::size_t read_for(std::string_view text, std::size_t at, std::vector<std::string> line_labels, int line,
                         const std::vector<source_line>& lines, std::size_t i, std::size_t end);
    void read_instruction(std::string_view text, std::size_t at, unsigned opcode, int line);
    bool read_operand(std::string_view text, std::size_t& at, operand_text* operand, int line);
    std::string read_directive_expression(std::string_view text, std::size_t at, int line, const char* what);

    void finish(assembly_result* result);
    std::optional<std::int64_t> evaluate(const std::string& expression, const name_lookup& lookup, int line);
};

bool assembler::predefined(std::string_view word, std::int64_t current, std::int64_t* value) const
{
    // Every predefined name is upper case and at least six letters long.
    if (word.size() < 6 || word[0] < 'C' || word[0] > 'W') {
        return false;
    }
    const assembly_parameters& p = parameters;
    const std::pair<std::string_view, std::int64_t> constants[] = {
        {"CORESIZE", p.core_size},       {"MAXPROCESSES", p.max_processes}, {"MAXCYCLES", p.cycles},
        {"MAXLENGTH", p.max_length},     {"MINDISTANCE", p.min_distance},   {"PSPACESIZE", effective_pspace_size(p)},
        {"ROUNDS", p.rounds},            {"WARRIORS", p.warriors},          {"READLIMIT", p.core_size},
        {"WRITELIMIT", p.core_size},     {"CURLINE", current},              {"VERSION", LANGUAGE_VERSION},
    };
    for (const auto& [constant, constant_value] : constants) {
        if (word == constant) {
            *value = constant_value;
            return true;
        }
    }
    return false;
}

name_lookup assembler::absolute_lookup(std::uint32_t current) const
{
    return [this, current](std::string_view word, std::int64_t* value) {
        const auto found = labels.find(std::string(word));
        if (found != labels.end()) {
            *value = found->second;
            return true;
        }
        return predefined(word, current, value);
    };
}

name_lookup assembler::relative_lookup(std::uint32_t current) const
{
    return [this, current](std::string_view word, std::int64_t* value) {
        const auto found = labels.find(std::string(word));
        if (found != labels.end()) {
            *value = static_cast<std::int64_t>(found->second) - static_cast<std::int64_t>(current);
            return true;
        }
        return predefined(word, current, value);
    };
}

// Puts each FOR counter's value in place of its name, and "&name" pasted at least two digits
// wide onto what stands before it. A word right after '.' (a modifier) stays as it is.
std::string assembler::substitute_counters(std::string_view text) const
{
    if (counters.empty()) {
        return std::string(text);
    }
    const auto find_counter = [this](std::string_view word) -> const counter* {
        for (auto it = counters.rbegin(); it != counters.rend(); ++it) {
            if (it->name == word) {
                return &*it;
            }
        }
        return nullptr;
    };
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text before this is in `out`
    for (source_word word = next_source_word(text, 0); word.begin < text.size();
         word = next_source_word(text, word.end)) {
        const counter* found = word.after_dot ? nullptr : find_counter(text.substr(word.begin, word.end - word.begin));
        if (found == nullptr) {
            continue;
        }
        const std::string digits = std::to_string(found->value);
        if (word.after_ampersand) {
            out.append(text.substr(copied, word.begin - 1 - copied));
            out += digits.size() < 2 ? "0" + digits : digits;
        } else {
            out.append(text.substr(copied, word.begin - copied));
            out += digits;
        }
        copied = word.end;
    }
    out.append(text.substr(copied));
    return out;
}

// Appends `text` to `out` with every EQU name replaced by its text, again and again inside that
// text. False after an error: a name inside its own text, or `out` beyond `limit` bytes.
bool assembler::substitute_equs(std::string_view text, std::string& out, int depth, std::vector<std::string>& active,
                                std::size_t limit, int line)
{
    std::size_t copied = 0;  // text before this is in `out`
    for (source_word word = next_source_word(text, 0);; word = next_source_word(text, word.end)) {
        out.append(text.substr(copied, word.begin - copied));
        if (out.size() > limit) {
            error(line, "line too long after EQU substitution");
            return false;
        }
        if (word.begin == text.size()) {
            return true;
        }
        copied = word.end;
        const std::string word_text(text.substr(word.begin, word.end - word.begin));
        const auto found = word.after_dot ? equs.end() : equs.find(word_text);
        if (found == equs.end()) {
            out += word_text;
        } else {
            if (depth == 0) {
                note_equ_use(line, word_text, found->second.line);
            }
            if (std::find(active.begin(), active.end(), word_text) != active.end() || depth >= MAX_SUBSTITUTION_DEPTH) {
                error(line, "EQU recursion: '" + word_text + "' stands in its own text");
                return false;
            }
            active.push_back(word_text);
            const bool ok = substitute_equs(found->second.text, out, depth + 1, active, limit, line);
            active.pop_back();
            if (!ok) {
                return false;
            }
        }
        if (out.size() > limit) {
            error(line, "line too long after EQU substitution");
            return false;
        }
    }
}

void assembler::define_label(const std::string& label, std::uint32_t index, int line)
{
    std::int64_t ignored = 0;
    if (predefined(label, 0, &ignored)) {
        error(line, "'" + label + "' is predefined and cannot be a label");
        return;
    }
    if (!labels.emplace(label, index).second) {
        error(line, "duplicate label '" + label + "'");
        return;
    }
    if (equal_ignoring_case(label, "START")) {
        starts.push_back({line, {}, index});
    }
}

// A label seen twice is reported at once, so that labels waiting for an instruction stay few.
void assembler::add_pending_labels(const std::vector<std::string>& line_labels, int line)
{
    for (const std::string& label : line_labels) {
        if (labels.count(label) != 0 || !pending_names.insert(label).second) {
            error(line, "duplicate label '" + label + "'");
        } else {
            pending_labels.push_back(label);
        }
    }
}

void assembler::attach_pending_labels(int line)
{
    for (const std::string& label : pending_labels) {
        define_label(label, current_index(), line);
    }
    pending_labels.clear();
    pending_names.clear();
}

void assembler::read_directive(std::string_view comment, int line)
{
    // Most comments are none of these: their second letter tells.
    const char second = comment.size() > 1 ? comment[1] : '\0';
    if (second != 'n' && second != 'N' && second != 'a' && second != 'A') {
        return;
    }
    std::string_view rest;
    if (starts_directive(comment, ";name", &rest)) {
        name = one_line_text(rest);
    } else if (starts_directive(comment, ";author", &rest)) {
        author = one_line_text(rest);
    } else if (starts_directive(comment, ";assert", &rest)) {
        // EQU names are put in at the end, so an assertion may stand above the EQU it reads.
        asserts.push_back({line, substitute_counters(rest), current_index()});
    }
}

void assembler::read_range(const std::vector<source_line>& lines, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end && !stopped && !ended;) {
        i = read_line(lines, i);
    }
}

// Reads lines[i] and, for a FOR, its block; returns the index of the next line to read.
std::size_t assembler::read_line(const std::vector<source_line>& lines, std::size_t i)
{
    const source_line& source = lines[i];
    last_line = std::max(last_line, source.number);
    bytes_used += source.text.size();
    if (++lines_used > line_budget || bytes_used > byte_budget) {
        error(source.number, "FOR expands to too many lines");
        stopped = true;
        return lines.size();
    }
    const std::string_view whole = trim(source.text);
    if (!whole.empty() && whole.front() == ';') {
        read_directive(whole, source.number);
        return i + 1;
    }
    const std::string code_text = substitute_counters(code_part(source.text));

    // NAME EQU TEXT, or EQU TEXT extending the NAME just defined.
    std::size_t at = 0;
    const source_token first = next_source_token(code_text, at);
    std::size_t after_second = at;
    const source_token second = next_source_token(code_text, after_second);
    if (first.kind == source_token_kind::word && second.kind == source_token_kind::word &&
        keyword_of(second.text) == keyword_kind::equ) {
        const std::string equ_name(first.text);
        continued_equ.clear();
        if (keyword_of(equ_name) != keyword_kind::none) {
            error(source.number, "'" + equ_name + "' is an opcode or pseudo-op and cannot be an EQU name");
        } else if (std::int64_t ignored = 0; predefined(equ_name, 0, &ignored)) {
            error(source.number, "'" + equ_name + "' is predefined and cannot be an EQU name");
        } else if (!equs.emplace(equ_name, equ_definition{std::string(trim(code_text.substr(after_second))), source.number}).second) {
            error(source.number, "EQU name '" + equ_name + "' defined twice");
        } else {
            continued_equ = equ_name;
        }
        return i + 1;
    }
    if (first.kind == source_token_kind::word && keyword_of(first.text) == keyword_kind::equ) {
        if (continued_equ.empty()) {
            error(source.number, "EQU without a name");
        } else {
            std::string& text = equs[continued_equ].text;
            text += '\n';
            text += trim(code_text.substr(at));
        }
        return i + 1;
    }
    continued_equ.clear();

    std::string substituted;
    std::vector<std::string> active;
    if (!substitute_equs(code_text, substituted, 0, active, code_text.size() + MAX_SUBSTITUTED_LINE, source.number)) {
        return i + 1;
    }
    if (!equs.empty()) {
        substituted = substitute_counters(substituted);
    }
    // A multi-line EQU gives several statements, all of this line.
    std::size_t next = i + 1;
    for (std::size_t begin = 0; begin <= substituted.size() && !stopped && !ended;) {
        std::size_t stop = substituted.find('\n', begin);
        if (stop == std::string::npos) {
            stop = substituted.size();
        }
        next = std::max(next, read_statement(std::string_view(substituted).substr(begin, stop - begin), source.number,
                                             lines, i, lines.size()));
        begin = stop + 1;
    }
    return next;
}

std::size_t assembler::read_statement(std::string_view text, int line, const std::vector<source_line>& lines,
                                      std::size_t i, std::size_t end)
{
    std::size_t at = 0;
    std::vector<std::string> line_labels;
    source_token token = next_source_token(text, at);
    if (token.kind == source_token_kind::word && equal_ignoring_case(token.text, "PROGRAM")) {
        return i + 1;
    }
    while (token.kind == source_token_kind::word && keyword_of(token.text) == keyword_kind::none) {
        if (line_labels.size() == MAX_LABELS_PER_LINE) {
            error(line, "more than " + std::to_string(MAX_LABELS_PER_LINE) + " labels on one line");
            return i + 1;
        }
        line_labels.emplace_back(token.text);
        std::size_t look = at;
        const source_token after = next_source_token(text, look);
        if (is_punct(after, ":")) {
            at = look;
        }
        token = next_source_token(text, at);
    }
    const auto move_labels_to_pending = [&] { add_pending_labels(line_labels, line); };

    if (token.kind == source_token_kind::end) {
        move_labels_to_pending();
        return i + 1;
    }
    if (token.kind != source_token_kind::word) {
        if (line_labels.empty()) {
            error(line, "expected an opcode, found " + describe_token(token));
        } else {
            if (unknown_opcodes.size() <= MAX_REPORTED_ERRORS) {
                unknown_opcodes.emplace_back(line, line_labels.back());
            }
            line_labels.pop_back();
            move_labels_to_pending();
            attach_pending_labels(line);
            code.push_back({line, false, 0, -1, {}, {}});
        }
        return i + 1;
    }

    const keyword_kind kind = keyword_of(token.text);
    switch (kind) {
    case keyword_kind::opcode:
        move_labels_to_pending();
        attach_pending_labels(line);
        read_instruction(text, at, static_cast<unsigned>(find_opcode(token.text)), line);
        return i + 1;
    case keyword_kind::org: {
        move_labels_to_pending();
        std::string expression = read_directive_expression(text, at, line, "ORG");
        if (!expression.empty()) {
            starts.push_back({line, std::move(expression), current_index()});
        }
        return i + 1;
    }
    case keyword_kind::end: {
        move_labels_to_pending();
        std::size_t look = at;
        if (next_source_token(text, look).kind != source_token_kind::end) {
            std::string expression = read_directive_expression(text, at, line, "END");
            if (!expression.empty()) {
                starts.push_back({line, std::move(expression), current_index()});
            }
        }
        ended = true;
        return lines.size();
    }
    case keyword_kind::pin: {
        move_labels_to_pending();
        std::string expression = read_directive_expression(text, at, line, "PIN");
        if (!expression.empty()) {
            pin = deferred_expression{line, std::move(expression), current_index()};
        }
        return i + 1;
    }
    case keyword_kind::for_:
        return read_for(text, at, std::move(line_labels), line, lines, i, end);
    case keyword_kind::rof:
        error(line, "ROF without FOR");
        return i + 1;
    case keyword_kind::equ:
        error(line, "EQU needs exactly one name before it");
        return i + 1;
    case keyword_kind::none:
        break;
    }
    return i + 1;
}

// The expression after ORG, END or PIN, checked for syntax and for nothing after it; empty
// after an error.
std::string assembler::read_directive_expression(std::string_view text, std::size_t at, int line, const char* what)
{
    const std::size_t begin = at;
    std::size_t look = at;
    if (next_source_token(text, look).kind == source_token_kind::end) {
        error(line, std::string(what) + " needs an expression");
        return {};
    }
    const expression_value syntax = read_expression(text, at, nullptr);
    if (!syntax.ok) {
        error(line, syntax.error);
        return {};
    }
    look = at;
    const source_token after = next_source_token(text, look);
    if (after.kind != source_token_kind::end) {
        error(line, "unexpected " + describe_token(after) + " after the expression");
        return {};
    }
    return std::string(trim(text.substr(begin, at - begin)));
}

std::size_t assembler::read_for(std::string_view text, std::size_t at, std::vector<std::string> line_labels, int line,
                                const std::vector<source_line>& lines, std::size_t i, std::size_t end)
{
    // The last label before FOR names the counter; those before it label the expansion.
    add_pending_labels(line_labels, line);
    std::string counter_name;
    if (!pending_labels.empty()) {
        counter_name = pending_labels.back();
        pending_labels.pop_back();
        pending_names.erase(counter_name);
    }
    std::int64_t count = 0;
    std::size_t look = at;
    if (next_source_token(text, look).kind == source_token_kind::end) {
        error(line, "FOR needs a count");
    } else {
        const expression_value value = read_expression(text, at, absolute_lookup(current_index()));
        look = at;
        const source_token after = next_source_token(text, look);
        if (!value.ok) {
            error(line, value.error);
        } else if (after.kind != source_token_kind::end) {
            error(line, "unexpected " + describe_token(after) + " after the expression");
        } else if (value.value < 0) {
            error(line, "FOR count " + std::to_string(value.value) + " is negative");
        } else {
            count = value.value;
        }
    }

    // The block ends at the matching ROF; in a FOR 0 block, which may hold any text, at the first.
    const std::size_t rof = count != 0 ? matching_rof[i] : next_rof[i];
    if (rof >= end) {
        error(line, "FOR without ROF");
        return end;
    }
    if (count != 0 && for_depth == MAX_FOR_DEPTH) {
        error(line, "FOR blocks nested more than " + std::to_string(MAX_FOR_DEPTH) + " deep");
        return rof + 1;
    }
    if (count == 0) {
        for (std::size_t k = i + 1; k < rof; ++k) {
            const std::string_view whole = trim(lines[k].text);
            if (!whole.empty() && whole.front() == ';') {
                read_directive(whole, lines[k].number);
            }
        }
        return rof + 1;
    }
    for (std::int64_t copy = 1; copy <= count && !stopped && !ended; ++copy) {
        // Every copy costs a line, so that an empty block repeated a billion times stops too.
        if (++lines_used > line_budget) {
            error(line, "FOR expands to too many lines");
            stopped = true;
            break;
        }
        if (!counter_name.empty()) {
            counters.push_back({counter_name, copy});
        }
        ++for_depth;
        read_range(lines, i + 1, rof);
        --for_depth;
        if (!counter_name.empty()) {
            counters.pop_back();
        }
    }
    return rof + 1;
}

bool assembler::read_operand(std::string_view text, std::size_t& at, operand_text* operand, int line)
{
    std::size_t look = at;
    const source_token first = next_source_token(text, look);
    operand->mode = MODE_DIRECT;
    if (first.kind == source_token_kind::punctuation && first.text.size() == 1) {
        const int mode = find_mode(first.text[0]);
        if (mode >= 0) {
            operand->mode = static_cast<unsigned>(mode);
            at = look;
        } else if (first.text != "(" && first.text != "-" && first.text != "+" && first.text != "!" &&
                   first.text != "," && first.text != "=") {
            error(line, "bad addressing mode " + describe_token(first));
            return false;
        }
    }
    look = at;
    const source_token value_start = next_source_token(text, look);
    if (value_start.kind == source_token_kind::end || is_punct(value_start, ",")) {
        error(line, "missing operand");
        return false;
    }
    const std::size_t begin = at;
    const expression_value syntax = read_expression(text, at, nullptr);
    if (!syntax.ok) {
        error(line, syntax.error);
        return false;
    }
    operand->expression = std::string(trim(text.substr(begin, at - begin)));
    return true;
}

void assembler::read_instruction(std::string_view text, std::size_t at, unsigned opcode, int line)
{
    if (code.size() >= static_cast<std::size_t>(parameters.max_length)) {
        error(line, "too many instructions: the warrior may hold " + std::to_string(parameters.max_length));
        stopped = true;
        return;
    }
    pending_instruction instruction{line, false, opcode, -1, {}, {}};
    code.push_back(instruction);
    pending_instruction& slot = code.back();

    std::size_t look = at;
    source_token token = next_source_token(text, look);
    if (is_punct(token, ":")) {
        error(line, "opcode name '" + std::string(opcode_names[opcode]) + "' used as a label");
        return;
    }
    if (is_punct(token, ".")) {
        at = look;
        const source_token modifier = next_source_token(text, at);
        if (modifier.kind != source_token_kind::word) {
            error(line, "missing modifier after '.'");
            return;
        }
        slot.modifier = find_modifier(modifier.text);
        if (slot.modifier < 0) {
            error(line, "unknown modifier '" + std::string(modifier.text) + "'");
            return;
        }
    }
    operand_text first;
    if (!read_operand(text, at, &first, line)) {
        return;
    }
    look = at;
    token = next_source_token(text, look);
    operand_text second{MODE_IMMEDIATE, "0"};
    bool two = false;
    if (is_punct(token, ",")) {
        at = look;
        if (!read_operand(text, at, &second, line)) {
            return;
        }
        two = true;
        look = at;
        token = next_source_token(text, look);
    }
    if (token.kind != source_token_kind::end) {
        error(line, "unexpected " + describe_token(token) + " after the operand");
        return;
    }
    if (two) {
        slot.a = std::move(first);
        slot.b = std::move(second);
    } else if (opcode == OP_DAT) {
        slot.a = operand_text{MODE_IMMEDIATE, "0"};
        slot.b = std::move(first);
    } else {
        slot.a = std::move(first);
        slot.b = std::move(second);
    }
    slot.valid = true;
}

std::optional<std::int64_t> assembler::evaluate(const std::string& expression, const name_lookup& lookup, int line)
{
    std::size_t at = 0;
    const expression_value value = read_expression(expression, at, lookup);
    if (!value.ok) {
        error(line, value.error);
        return std::nullopt;
    }
    const source_token after = next_source_token(expression, at);
    if (after.kind != source_token_kind::end) {
        error(line, "unexpected " + describe_token(after) + " after the expression");
        return std::nullopt;
    }
    return value.value;
}

std::uint16_t reduce(std::int64_t value, std::int64_t core_size)
{
    std::int64_t reduced = value % core_size;
    if (reduced < 0) {
        reduced += core_size;
    }
    return static_cast<std::uint16_t>(reduced);
}

void assembler::finish(assembly_result* result)
{
    // Labels still waiting label the end of the warrior.
    attach_pending_labels(last_line);
    for (const auto& [line, word] : unknown_opcodes) {
        error(line, labels.count(word) != 0 ? "label '" + word + "' used as an opcode" : "unknown opcode '" + word + "'");
    }
    assembled_warrior& w = result->warrior;
    w.code.reserve(code.size());
    for (std::size_t index = 0; index < code.size(); ++index) {
        const pending_instruction& p = code[index];
        const auto current = static_cast<std::uint32_t>(index);
        if (!p.valid) {
            w.code.push_back({});
            continue;
        }
        const std::optional<std::int64_t> a = evaluate(p.a.expression, relative_lookup(current), p.line);
        const std::optional<std::int64_t> b = evaluate(p.b.expression, relative_lookup(current), p.line);
        const unsigned modifier =
            p.modifier >= 0 ? static_cast<unsigned>(p.modifier) : default_modifier(p.opcode, p.a.mode, p.b.mode);
        w.code.push_back({make_word(p.opcode, modifier, p.a.mode, p.b.mode), reduce(a.value_or(0), parameters.core_size),
                          reduce(b.value_or(0), parameters.core_size)});
    }

    // The start: the last ORG, END expression or START label; an ORG START without such a label
    // changes nothing, as in load files.
    std::optional<std::pair<int, std::int64_t>> start;
    for (const start_event& event : starts) {
        if (event.expression.empty()) {
            start = {event.line, event.index};
        } else if (equal_ignoring_case(event.expression, "START") && labels.count(event.expression) == 0) {
            continue;
        } else if (const auto value = evaluate(event.expression, absolute_lookup(event.index), event.line)) {
            start = {event.line, *value};
        }
    }
    if (code.empty()) {
        // Said only when nothing else explains it.
        if (errors.empty()) {
            error(std::max(last_line, 1), "the warrior has no instructions");
        }
    } else if (start && (start->second < 0 || start->second >= static_cast<std::int64_t>(code.size()))) {
        error(start->first, "start " + std::to_string(start->second) + " is outside the warrior (0 .. " +
                                std::to_string(code.size() - 1) + ")");
    } else if (start) {
        w.start = static_cast<std::uint32_t>(start->second);
    }
    if (pin) {
        if (const auto value = evaluate(pin->expression, absolute_lookup(pin->current), pin->line)) {
            w.has_pin = true;
            w.pin = static_cast<std::uint16_t>(static_cast<std::uint64_t>(*value));
        }
    }
    for (const deferred_expression& assertion : asserts) {
        std::string substituted;
        std::vector<std::string> active;
        if (!substitute_equs(assertion.expression, substituted, 0, active,
                             assertion.expression.size() + MAX_SUBSTITUTED_LINE, assertion.line)) {
            continue;
        }
        const auto value = evaluate(substituted, absolute_lookup(assertion.current), assertion.line);
        if (value && *value == 0) {
            error(assertion.line, "assertion failed: " + assertion.expression);
        }
    }
    if (asserts.empty()) {
        result->warnings.push_back(std::string(file_name) + ": warning: no ;assert line checks the parameters");
    }
    w.name = name;
    w.author = author;

    std::stable_sort(errors.begin(), errors.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [line, message] : errors) {
        result->errors.push_back(std::string(file_name) + ":" + std::to_string(line) + ": " + message);
        // Where the EQU texts put into that line were written.
        const auto uses = equ_uses.find(line);
        if (uses != equ_uses.end()) {
            for (const auto& [equ_name, definition_line] : uses->second) {
                result->errors.push_back(std::string(file_name) + ":" + std::to_string(definition_line) +
                                         ": note: EQU '" + equ_name + "', used on line " + std::to_string(line) +
                                         ", is defined here");
            }
        }
    }
    if (too_many_errors) {
        result->errors.push_back(std::string(file_name) + ": too many errors, stopped");
    }
    result->ok = errors.empty();
    if (!result->ok) {
        result->warrior = assembled_warrior{};
    }
}

}  // namespace

assembly_result assemble_source(std::string_view source, std::string_view file_name,
                                const assembly_parameters& parameters)
{
    const std::vector<source_line> lines = split_lines(source);
    assembler state{file_name, parameters};
    block_index blocks = index_blocks(lines);
    state.matching_rof = std::move(blocks.matching);
    state.next_rof = std::move(blocks.next);
    state.byte_budget = source.size() + EXTRA_EXPANDED_BYTES;
    state.line_budget = lines.size() + EXPANDED_LINES_ALLOWANCE +
                        EXPANDED_LINES_PER_INSTRUCTION * static_cast<std::size_t>(parameters.max_length);
    state.read_range(lines, 0, lines.size());
    if (!lines.empty()) {
        state.last_line = std::max(state.last_line, state.ended ? state.last_line : lines.back().number);
    }
    assembly_result result;
    state.finish(&result);
    return result;
}

}  // namespace redtrace
