// Source tokenizer: plain ASCII classes, no locale, every byte sequence splits into tokens.
#include "assembler/source_token.h"

#include <cstdio>
#include <limits>

namespace redtrace {

namespace {

// Cuts one line into tokens, one per call, with the caller's `at` as the only state between calls.
// The first byte after the blanks picks the branch: word, number, bad byte or punctuation. Each
// branch moves `at` past what it took, and the token's text is the slice between, a view into
// `line`. At the end of the line `at` stays put, so further calls give `end` again.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

int hex_digit(char c)
{
    if (is_digit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

source_token next_source_token(std::string_view line, std::size_t& at)
{
    while (at < line.size() && is_blank(line[at])) {
        ++at;
    }
    source_token token;
    if (at >= line.size()) {
        return token;
    }
    const std::size_t begin = at;
    const char c = line[at];

    if (is_word_start(c)) {
        while (at < line.size() && is_word_char(line[at])) {
            ++at;
        }
        token.kind = source_token_kind::word;
    } else if (is_digit(c)) {
        // The prefix counts only with a hexadecimal digit after it. "0xg" is read as decimal 0
        // that runs on into "xg", which makes it a bad number.
        const bool hex = c == '0' && at + 2 < line.size() && (line[at + 1] == 'x' || line[at + 1] == 'X') &&
                         hex_digit(line[at + 2]) >= 0;
        const std::uint64_t base = hex ? 16 : 10;
        at += hex ? 2 : 0;
        std::uint64_t value = 0;
        bool too_large = false;
        for (; at < line.size(); ++at) {
            const int digit = hex ? hex_digit(line[at]) : (is_digit(line[at]) ? line[at] - '0' : -1);
            if (digit < 0) {
                break;
            }
            const auto d = static_cast<std::uint64_t>(digit);
            // Tests before multiplying, so `value` never passes the signed 64-bit maximum. With
            // value 922337203685477580 in base 10, a next digit 7 just fits and 8 does not.
            // Scanning goes on after an overflow so that the token covers all the digits.
            if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - d) / base) {
                too_large = true;
            } else {
                value = value * base + d;
            }
        }
        // A number runs into no letter: 1abc is a mistake, not 1 and abc.
        bool run_on = false;
        while (at < line.size() && is_word_char(line[at])) {
            run_on = true;
            ++at;
        }
        token.kind = too_large || run_on ? source_token_kind::bad_number : source_token_kind::number;
        token.value = static_cast<std::int64_t>(value);
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
        ++at;
        token.kind = source_token_kind::bad_byte;
    } else {
        token.kind = source_token_kind::punctuation;
        ++at;
        // '\0' stands for "no next character" and matches none of the pairs, so an operator at the
        // end of the line stays single.
        const char second = at < line.size() ? line[at] : '\0';
        const bool two = (second == '=' && (c == '=' || c == '!' || c == '<' || c == '>')) ||
                         (second == '&' && c == '&') || (second == '|' && c == '|');
        at += two ? 1 : 0;
    }
    token.text = line.substr(begin, at - begin);
    return token;
}

std::string describe_token(const source_token& token)
{
    if (token.kind == source_token_kind::end) {
        return "the end of the line";
    }
    if (token.kind == source_token_kind::bad_byte) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "byte 0x%02X", static_cast<unsigned>(static_cast<unsigned char>(token.text[0])));
        return hex;
    }
    std::string quoted(1, '\'');
    quoted.append(token.text);
    quoted.push_back('\'');
    return quoted;
}

}  // namespace redtrace
