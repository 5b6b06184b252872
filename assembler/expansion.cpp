// EQU and FOR expansion, both reading names through the one scanner in source_words.h.
#include "assembler/expansion.h"

#include <algorithm>

#include "assembler/assemble.h"
#include "assembler/comment_directive.h"
#include "assembler/name_scope.h"
#include "assembler/source_token.h"
#include "assembler/source_words.h"
#include "assembler/statement.h"

namespace redtrace {

// Turns raw source lines into the text that statements are read from, by putting FOR counters and
// EQU texts in place of their names. The EQU table is the shared state: given_constants starts it
// with the outside values, read_equ_line adds definitions or drops those an outside value
// replaces, and substitute_equs only reads it. A name must therefore be in the table before a line
// using it is expanded, or it is copied unchanged. index_blocks and unused_constants stand apart
// from this path and scan whole lists of unexpanded lines.
std::string substitute_counters(std::string_view text, const std::vector<for_counter>& counters)
{
    if (counters.empty()) {
        return std::string(text);
    }
    // The search runs from the back, so with two counters of one name the later entry, the inner
    // block's, hides the earlier one.
    const auto find_counter = [&counters](std::string_view word) -> const for_counter* {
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
        const for_counter* found =
            word.after_dot ? nullptr : find_counter(text.substr(word.begin, word.end - word.begin));
        // `copied` stays where it is, so a word that is no counter goes out with the text around
        // it at the next append.
        if (found == nullptr) {
            continue;
        }
        const std::string digits = std::to_string(found->value);
        // The '&' is dropped, hence the `- 1`: with i at 3, "lab&i" appends "lab" and then "03",
        // while i at 12 gives "lab12".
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

void note_equ_use(std::vector<equ_use>& uses, const equ_use& use)
{
    // Names past the limit are dropped, which also keeps this linear search short.
    if (uses.size() < MAX_EQU_NOTES && std::find(uses.begin(), uses.end(), use) == uses.end()) {
        uses.push_back(use);
    }
}

namespace {

// What substitution has written and replaced so far, against its limit.
struct substitution {
    const equ_table& equs;
    // Compared with the whole of `out`, including text it held before the call.
    std::size_t limit;
    std::string& out;
    std::size_t replaced = 0;                // names replaced by their texts, each weighed by its depth
    std::vector<std::string_view> active{};  // the names whose texts are being read, outermost first

    bool over_limit() const { return out.size() + replaced > limit; }
};

// Appends `text` to s.out at `depth` EQU texts down.
bool substitute_within(substitution& s, std::string_view text, int depth, equ_use_notes& notes, int line,
                       std::string* error)
{
    std::size_t copied = 0;  // text before this is in `out`
    // The scanner reports the end as a word beginning at text.size(), so the tail after the last
    // name is appended by the same line as the text between names, before the return.
    for (source_word word = next_source_word(text, 0);; word = next_source_word(text, word.end)) {
        s.out.append(text.substr(copied, word.begin - copied));
        if (s.over_limit()) {
            *error = "line too long after EQU substitution";
            return false;
        }
        if (word.begin == text.size()) {
            return true;
        }
        copied = word.end;
        const std::string word_text(text.substr(word.begin, word.end - word.begin));
        const auto found = word.after_dot ? s.equs.definitions.end() : s.equs.definitions.find(word_text);
        if (found == s.equs.definitions.end()) {
            s.out += word_text;
        } else {
            // Names met inside EQU texts are not noted, only those of the line itself; a constant
            // from outside has no source line to point at.
            if (depth == 0 && !found->second.given) {
                note_equ_use(notes[line], {word_text, found->second.line});
            }
            // `active` also catches loops through other names: with A EQU B and B EQU A, a line
            // using A opens A, then B, and stops at the second A. The depth limit bounds this
            // function's own recursion.
            if (std::find(s.active.begin(), s.active.end(), word_text) != s.active.end() ||
                depth >= MAX_SUBSTITUTION_DEPTH) {
                *error = "EQU recursion: '" + word_text + "' stands in its own text";
                return false;
            }
            // Finding a name among the active ones costs their count: so does replacing it.
            s.replaced += 1 + s.active.size();
            s.active.push_back(found->first);
            // The text goes in without parentheses: where x is EQU 1+2, "2*x" becomes "2*1+2",
            // which evaluates to 4.
            const bool ok = substitute_within(s, found->second.text, depth + 1, notes, line, error);
            s.active.pop_back();
            if (!ok) {
                return false;
            }
        }
        // Checked again because an empty text adds no bytes but still raises `replaced`: three
        // names, each the text of the one before and the last one empty, count 1 + 2 + 3 = 6.
        if (s.over_limit()) {
            *error = "line too long after EQU substitution";
            return false;
        }
    }
}

}  // namespace

// Each call starts with no active names and a zero count. The count is handed on after a failure
// too, so the caller can charge for that work, and `out` then keeps the part already written.
bool substitute_equs(std::string_view text, const equ_table& equs, std::size_t limit, std::string& out,
                     equ_use_notes& notes, int line, std::string* error, std::size_t* replaced)
{
    substitution s{equs, limit, out};
    const bool ok = substitute_within(s, text, 0, notes, line, error);
    *replaced += s.replaced;
    return ok;
}

equ_table given_constants(std::span<const constant_definition> constants)
{
    equ_table equs;
    for (const constant_definition& constant : constants) {
        // Kept as decimal text because substitution pastes text. If a name came twice, emplace
        // would keep the first value.
        equs.definitions.emplace(constant.name, equ_definition{std::to_string(constant.value), 0, true, false});
    }
    return equs;
}

// The lines are read as written, so a name inside a FOR block counts whether or not the block is
// ever expanded, and so does one that appears only as the NAME of its own EQU line.
std::vector<std::string> unused_constants(const std::vector<source_line>& lines,
                                          std::span<const constant_definition> constants)
{
    std::vector<bool> used(constants.size(), false);
    const auto mark_words = [&](std::string_view text) {
        for (source_word word = next_source_word(text, 0); word.begin < text.size();
             word = next_source_word(text, word.end)) {
            const std::string_view name = text.substr(word.begin, word.end - word.begin);
            for (std::size_t k = 0; k < constants.size(); ++k) {
                used[k] = used[k] || (!word.after_dot && constants[k].name == name);
            }
        }
    };
    for (const source_line& line : lines) {
        const std::string_view whole = trim_blanks(line.text);
        // An ;assert counts only on a line of its own; behind code it is cut off with the rest of
        // the comment.
        if (!whole.empty() && whole.front() == ';') {
            const comment_directive directive = read_comment_directive(whole);
            if (directive.kind == directive_kind::assertion) {
                mark_words(directive.text);
            }
        } else {
            mark_words(code_part(line.text));
        }
    }
    std::vector<std::string> unused;
    for (std::size_t k = 0; k < constants.size(); ++k) {
        if (!used[k]) {
            unused.push_back(constants[k].name);
        }
    }
    return unused;
}

// `*error` is written only when something is wrong and is not cleared here, so the caller has to
// pass it in empty.
bool read_equ_line(std::string_view code, int line, const redcode_parameters& parameters, equ_table& equs,
                   std::string* error)
{
    std::size_t at = 0;
    const source_token first = next_source_token(code, at);
    // A copy of the position, so that `at` stays just past the first token, where the text of an
    // "EQU TEXT" line begins.
    std::size_t after_second = at;
    const source_token second = next_source_token(code, after_second);
    if (first.kind == source_token_kind::word && second.kind == source_token_kind::word &&
        keyword_of(second.text) == keyword_kind::equ) {
        const std::string equ_name(first.text);
        // Cleared before the checks, so a rejected definition leaves no name to extend and an "EQU
        // TEXT" line right after it gets an error of its own.
        equs.continued.clear();
        const auto given = equs.definitions.find(equ_name);
        // True only for the first definition in the source. A second one finds `overridden` set,
        // falls through to the emplace and is reported as defined twice.
        if (given != equs.definitions.end() && given->second.given && !given->second.overridden) {
            // The value given from outside wins; this definition's continuation lines go with it.
            given->second.overridden = true;
            equs.continued = equ_name;
        } else if (keyword_of(equ_name) != keyword_kind::none) {
            *error = "'" + equ_name + "' is an opcode or pseudo-op and cannot be an EQU name";
        } else if (std::int64_t ignored = 0; predefined_value(parameters, equ_name, 0, &ignored)) {
            *error = "'" + equ_name + "' is predefined and cannot be an EQU name";
        } else if (!equs.definitions
                        .emplace(equ_name, equ_definition{std::string(trim_blanks(code.substr(after_second))), line})
                        .second) {
            *error = "EQU name '" + equ_name + "' defined twice";
        } else {
            equs.continued = equ_name;
        }
        return true;
    }
    if (first.kind == source_token_kind::word && keyword_of(first.text) == keyword_kind::equ) {
        if (equs.continued.empty()) {
            *error = "EQU without a name";
        } else if (!equs.definitions[equs.continued].given) {
            // `continued` is only ever set to a name already in the table, so operator[] finds the
            // entry and inserts nothing.
            std::string& text = equs.definitions[equs.continued].text;
            text += '\n';
            text += trim_blanks(code.substr(at));
        }
        return true;
    }
    equs.continued.clear();
    return false;
}

std::string_view code_part(std::string_view text)
{
    const std::size_t semicolon = text.find(';');
    return semicolon == std::string_view::npos ? text : text.substr(0, semicolon);
}

namespace {

// The first keyword of a line after its labels, unsubstituted: how FOR blocks nest.
keyword_kind block_keyword(std::string_view text)
{
    const std::string_view code = code_part(text);
    std::size_t at = 0;
    // Words that are no keyword pass as labels: "loop: i FOR 3" skips `loop`, the ':' and `i`,
    // then returns for_. A token of another kind ends the search with none.
    for (source_token token = next_source_token(code, at); token.kind == source_token_kind::word;
         token = next_source_token(code, at)) {
        const keyword_kind kind = keyword_of(token.text);
        if (kind != keyword_kind::none) {
            return kind;
        }
        std::size_t look = at;
        if (is_punctuation(next_source_token(code, look), ":")) {
            at = look;
        }
    }
    return keyword_kind::none;
}

}  // namespace

// For the four lines FOR, FOR, ROF, ROF, `matching` is 3, 2, 4, 4 and `next` is 2, 2, 3, 4, where
// 4 means none.
block_index index_blocks(const std::vector<source_line>& lines)
{
    block_index index{std::vector<std::size_t>(lines.size(), lines.size()),
                      std::vector<std::size_t>(lines.size(), lines.size())};
    std::vector<keyword_kind> kinds(lines.size());
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        kinds[i] = block_keyword(lines[i].text);
        if (kinds[i] == keyword_kind::for_) {
            // Open blocks form a stack, so a ROF closes the latest FOR. A FOR never closed keeps
            // lines.size(), and a ROF with nothing open is passed over.
            open.push_back(i);
        } else if (kinds[i] == keyword_kind::rof && !open.empty()) {
            index.matching[open.back()] = i;
            open.pop_back();
        }
    }
    // Going backwards, each line takes over the answer of the line after it unless that line is
    // itself a ROF, so one pass is enough. With no lines or one line the loop does not run.
    for (std::size_t i = lines.size(); i-- > 1;) {
        index.next[i - 1] = kinds[i] == keyword_kind::rof ? i : index.next[i];
    }
    return index;
}

}  // namespace redtrace
