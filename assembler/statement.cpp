// One statement into a value: labels, then an opcode with its operands or a pseudo-op.
#include "assembler/statement.h"

#include <utility>

#include "assembler/assemble.h"
#include "assembler/expression.h"
#include "assembler/source_token.h"
#include "common/names.h"

namespace redtrace {

// Turns one line of text into a statement by walking it with a cursor, `at`. Words that are not
// keywords are collected as labels, and the first keyword fixes the kind and which helper reads
// the rest. Expressions are only checked for syntax here and kept as text, to be evaluated later.
// Errors come in two forms: failed() returns a new statement without labels, while errors in
// operands or directive expressions go into `error` and leave the kind and labels in place.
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

namespace {

statement failed(std::string message)
{
    statement s;
    s.kind = statement_kind::error;
    s.error = std::move(message);
    return s;
}

// The expression after ORG, END or PIN, checked for syntax and for nothing after it; empty with
// `*error` set after an error.
std::string read_directive_expression(std::string_view text, std::size_t at, const char* what, std::string* error)
{
    const std::size_t begin = at;
    std::size_t look = at;
    // Peeks with a copy of the cursor, so that an absent expression gets a message naming the
    // directive and `at` still stands where read_expression must start.
    if (next_source_token(text, look).kind == source_token_kind::end) {
        *error = std::string(what) + " needs an expression";
        return {};
    }
    const expression_value syntax = read_expression(text, at, nullptr);
    if (!syntax.ok) {
        *error = syntax.error;
        return {};
    }
    // read_expression stops where the expression ends, so the rest of the line has to be checked
    // here: "ORG 1 2" fails at '2'.
    look = at;
    const source_token after = next_source_token(text, look);
    if (after.kind != source_token_kind::end) {
        *error = "unexpected " + describe_token(after) + " after the expression";
        return {};
    }
    return std::string(trim_blanks(text.substr(begin, at - begin)));
}

// An operand from `at`, which ends up just past it; an empty string, or what is wrong.
std::string read_operand(std::string_view text, std::size_t& at, operand_text* operand)
{
    std::size_t look = at;
    const source_token first = next_source_token(text, look);
    operand->mode = MODE_DIRECT;
    if (first.kind == source_token_kind::punctuation && first.text.size() == 1) {
        // A mode character is consumed by moving `at` to `look`; without one, as in "5", the mode
        // stays direct and `at` does not move. The characters excluded below are no error yet: a
        // comma becomes "missing operand" and the others are left to read_expression.
        const int mode = find_mode(first.text[0]);
        if (mode >= 0) {
            operand->mode = static_cast<unsigned>(mode);
            at = look;
        } else if (first.text != "(" && first.text != "-" && first.text != "+" && first.text != "!" &&
                   first.text != "," && first.text != "=") {
            return "bad addressing mode " + describe_token(first);
        }
    }
    look = at;
    const source_token value_start = next_source_token(text, look);
    // Peeks again because a mode may have been consumed: a mode with nothing behind it is as much
    // a missing operand as a bare comma.
    if (value_start.kind == source_token_kind::end || is_punctuation(value_start, ",")) {
        return "missing operand";
    }
    const std::size_t begin = at;
    const expression_value syntax = read_expression(text, at, nullptr);
    if (!syntax.ok) {
        return syntax.error;
    }
    operand->expression = std::string(trim_blanks(text.substr(begin, at - begin)));
    return {};
}

// The modifier and operands after the opcode at `at`; an empty string, or what is wrong.
std::string read_instruction(std::string_view text, std::size_t at, statement& s)
{
    std::size_t look = at;
    source_token token = next_source_token(text, look);
    // An opcode name is never collected as a label, so a colon after it is caught here with its
    // own message.
    if (is_punctuation(token, ":")) {
        return "opcode name '" + std::string(opcode_names[s.opcode]) + "' used as a label";
    }
    if (is_punctuation(token, ".")) {
        at = look;
        const source_token modifier = next_source_token(text, at);
        if (modifier.kind != source_token_kind::word) {
            return "missing modifier after '.'";
        }
        // Without a dot this line is not reached and the modifier keeps its -1, the default. The
        // same value from find_modifier means an unknown name, so it must be reported here and not
        // passed on.
        s.modifier = find_modifier(modifier.text);
        if (s.modifier < 0) {
            return "unknown modifier '" + std::string(modifier.text) + "'";
        }
    }
    operand_text first;
    if (std::string error = read_operand(text, at, &first); !error.empty()) {
        return error;
    }
    look = at;
    token = next_source_token(text, look);
    // Stands in for the B-operand when only one is written: "JMP 5" gets a = 5 and b = immediate
    // 0.
    operand_text second{MODE_IMMEDIATE, "0"};
    bool two = false;
    if (is_punctuation(token, ",")) {
        at = look;
        if (std::string error = read_operand(text, at, &second); !error.empty()) {
            return error;
        }
        two = true;
        look = at;
        token = next_source_token(text, look);
    }
    if (token.kind != source_token_kind::end) {
        return "unexpected " + describe_token(token) + " after the operand";
    }
    // `two` is needed because an explicit second operand may equal the default: "DAT 5" puts 5 in
    // b, but "DAT 5, #0" keeps it in a.
    if (!two && s.opcode == OP_DAT) {
        // DAT with one operand: it is the B-operand.
        s.a = operand_text{MODE_IMMEDIATE, "0"};
        s.b = std::move(first);
    } else {
        s.a = std::move(first);
        s.b = std::move(second);
    }
    return {};
}

}  // namespace

statement parse_statement(std::string_view text)
{
    statement s;
    std::size_t at = 0;
    source_token token = next_source_token(text, at);
    // Only as the first word does PROGRAM blank out the line, and the rest is then not even
    // tokenized. After a label it is taken as one more label.
    if (token.kind == source_token_kind::word && equal_ignoring_case(token.text, "PROGRAM")) {
        return s;
    }
    // Several labels may stand in a row, each with an optional colon, as in "a: b MOV 1". The loop
    // ends at the first keyword or non-word, so a word token after it is a keyword.
    while (token.kind == source_token_kind::word && keyword_of(token.text) == keyword_kind::none) {
        // Tested before the append, so exactly MAX_LABELS_PER_LINE labels are still accepted.
        if (s.labels.size() == MAX_LABELS_PER_LINE) {
            return failed("more than " + std::to_string(MAX_LABELS_PER_LINE) + " labels on one line");
        }
        s.labels.emplace_back(token.text);
        std::size_t look = at;
        if (is_punctuation(next_source_token(text, look), ":")) {
            at = look;
        }
        token = next_source_token(text, at);
    }
    if (token.kind == source_token_kind::end) {
        return s;
    }
    if (token.kind != source_token_kind::word) {
        if (s.labels.empty()) {
            return failed("expected an opcode, found " + describe_token(token));
        }
        // A value follows words that are not keywords, so the last of them stood in the opcode's
        // place: "loop foo 1" gives `word` "foo" and leaves "loop" as a label.
        s.kind = statement_kind::unknown_opcode;
        s.word = std::move(s.labels.back());
        s.labels.pop_back();
        return s;
    }

    switch (keyword_of(token.text)) {
    case keyword_kind::opcode:
        s.kind = statement_kind::instruction;
        // The opcode must be set before read_instruction runs, which uses it for the colon message
        // and to place DAT's single operand.
        s.opcode = static_cast<unsigned>(find_opcode(token.text));
        s.error = read_instruction(text, at, s);
        break;
    case keyword_kind::org:
        s.kind = statement_kind::org;
        s.expression = read_directive_expression(text, at, "ORG", &s.error);
        break;
    case keyword_kind::end: {
        s.kind = statement_kind::end;
        // END may stand alone, so the expression is read only when something follows; otherwise
        // read_directive_expression would report it as missing.
        std::size_t look = at;
        if (next_source_token(text, look).kind != source_token_kind::end) {
            s.expression = read_directive_expression(text, at, "END", &s.error);
        }
        break;
    }
    case keyword_kind::pin:
        s.kind = statement_kind::pin;
        s.expression = read_directive_expression(text, at, "PIN", &s.error);
        break;
    case keyword_kind::for_:
        s.kind = statement_kind::for_;
        // Taken raw, neither trimmed nor checked for syntax, unlike the expressions of ORG, END
        // and PIN.
        s.count = std::string(text.substr(at));
        break;
    case keyword_kind::rof: return failed("ROF without FOR");
    case keyword_kind::equ: return failed("EQU needs exactly one name before it");
    case keyword_kind::none: break;
    }
    return s;
}

}  // namespace redtrace
