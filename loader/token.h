// Tokens of one Redcode load-file line: codes, keyword table and the process-wide token storage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace redtrace {

// Token codes. A single character that is not a mode character is its own code, taken as a
// signed char (bytes 0x80..0xFF give -128..-1); the named tokens lie beyond every character.
constexpr std::int32_t TOK_EOL = 0;             // the NUL that ends the line
constexpr std::int32_t TOK_OPCODE_FIRST = 258;  // opcode index = code - TOK_OPCODE_FIRST
constexpr std::int32_t TOK_OPCODE_LAST = 275;
constexpr std::int32_t TOK_ORG = 278;
constexpr std::int32_t TOK_END = 279;
constexpr std::int32_t TOK_PIN = 280;
constexpr std::int32_t TOK_MODIFIER_FIRST = 283;  // modifier index = code - TOK_MODIFIER_FIRST
constexpr std::int32_t TOK_MODIFIER_LAST = 289;
constexpr std::int32_t TOK_MODE_FIRST = 292;  // mode index = code - TOK_MODE_FIRST
constexpr std::int32_t TOK_MODE_LAST = 299;
constexpr std::int32_t TOK_START = 301;
constexpr std::int32_t TOK_WORD = 302;    // any word that is not a keyword, such as a label
constexpr std::int32_t TOK_NUMBER = 303;  // a number; its value is in token_value

constexpr std::size_t TOKEN_TEXT_SIZE = 256;                   // token_text with its NUL
constexpr std::size_t MAX_TOKEN_LENGTH = TOKEN_TEXT_SIZE - 1;  // longest word kept whole

struct keyword {
    std::string_view name;  // upper case
    std::int32_t code;
};

constexpr std::size_t KEYWORD_COUNT = 30;
// Searched in order, first exact match wins. CMP and SEQ share a code; PROGRAM is no keyword.
extern const std::array<keyword, KEYWORD_COUNT> keyword_table;

// Upper-cased text of the last word, the last single character, or empty after a number.
// The end-of-line token leaves it untouched. Always NUL-terminated.
extern std::array<char, TOKEN_TEXT_SIZE> token_text;
// Value of the last number token (its low 32 bits); only number tokens change it.
extern std::int32_t token_value;

// Reads one token from the NUL-terminated text at `cursor`, stores its code in *code and returns
// the cursor just past it. At the end of the line the cursor stays on the NUL, so every further
// call gives TOK_EOL again. Every byte sequence splits into tokens; there is no error case.
const char* next_token(const char* cursor, std::int32_t* code);

}  // namespace redtrace
