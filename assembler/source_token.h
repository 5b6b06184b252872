// Tokens of one line of Redcode source: words, numbers, operators and single characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace redtrace {

enum class source_token_kind {
    end,          // the end of the line
    word,         // [A-Za-z_][A-Za-z0-9_]*
    number,       // decimal digits (leading zeros allowed) or 0x and hexadecimal digits
    bad_number,   // digits run into letters (1abc), or a value beyond 64 bits
    punctuation,  // one of the two-character operators == != <= >= && ||, or one printable character
    bad_byte,     // a control byte or a byte of 0x80 and above
};

struct source_token {
    source_token_kind kind = source_token_kind::end;
    std::string_view text;   // the token as written (empty at the end of the line)
    std::int64_t value = 0;  // a number's value
};

// Reads the token that starts at or after `at` in `line`, skipping blanks, tabs, vertical tabs,
// form feeds and carriage returns; sets `at` just past it. Never reads outside `line`.
source_token next_source_token(std::string_view line, std::size_t& at);

// How a message shows a token: 'text' in quotes, "byte 0xC3" for a bad byte, or "the end of the
// line".
std::string describe_token(const source_token& token);

// `text` without the blanks, tabs, vertical tabs, form feeds and carriage returns around it.
constexpr std::string_view trim_blanks(std::string_view text)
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

constexpr bool is_punctuation(const source_token& token, std::string_view text)
{
    return token.kind == source_token_kind::punctuation && token.text == text;
}

constexpr bool is_word_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool is_word_char(char c)
{
    return is_word_start(c) || (c >= '0' && c <= '9');
}

}  // namespace redtrace
