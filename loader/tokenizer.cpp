// Load-file tokenizer: words, keywords, numbers, mode characters and single characters.
#include "loader/token.h"

#include <limits>

#include "common/names.h"

namespace redtrace {

namespace {

constexpr keyword opcode_keyword(unsigned opcode)
{
    return {opcode_names[opcode], TOK_OPCODE_FIRST + static_cast<std::int32_t>(opcode)};
}

constexpr keyword modifier_keyword(unsigned modifier)
{
    return {modifier_names[modifier], TOK_MODIFIER_FIRST + static_cast<std::int32_t>(modifier)};
}

}  // namespace

// The names come from the instruction-set table; the order is the load-file keyword order.
const std::array<keyword, KEYWORD_COUNT> keyword_table = {{
    opcode_keyword(OP_DAT),   opcode_keyword(OP_SPL),  opcode_keyword(OP_MOV),
    opcode_keyword(OP_DJN),   opcode_keyword(OP_ADD),  opcode_keyword(OP_JMZ),
    opcode_keyword(OP_SUB),   opcode_keyword(OP_MOD),  {OPCODE_ALIAS_CMP, TOK_OPCODE_FIRST + OP_SEQ},
    opcode_keyword(OP_SEQ),   opcode_keyword(OP_JMP),  opcode_keyword(OP_JMN),
    opcode_keyword(OP_SNE),   opcode_keyword(OP_MUL),  opcode_keyword(OP_DIV),
    opcode_keyword(OP_SLT),   opcode_keyword(OP_NOP),  opcode_keyword(OP_LDP),
    opcode_keyword(OP_STP),   {"ORG", TOK_ORG},        {"END", TOK_END},
    {"PIN", TOK_PIN},         {"START", TOK_START},    modifier_keyword(MOD_F),
    modifier_keyword(MOD_A),  modifier_keyword(MOD_B), modifier_keyword(MOD_AB),
    modifier_keyword(MOD_BA), modifier_keyword(MOD_X), modifier_keyword(MOD_I),
}};

std::array<char, TOKEN_TEXT_SIZE> token_text{};
std::int32_t token_value = 0;

namespace {

// Fixed ASCII classes: no locale changes them, and bytes 0x80..0xFF belong to none.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_word_char(char c)
{
    return is_letter(c) || is_digit(c) || c == '_';
}
char to_upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Digit value of c in bases up to 16, or 16 when it is no digit at all.
int digit_value(char c)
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
    return 16;
}

// Converts like strtol with base 0 into 64 bits, saturating at the 64-bit limits; `cursor`
// starts on a digit or on a '-' followed by a digit. Returns the cursor where conversion stopped.
// Written out rather than calling strtoll so that no locale or newer prefix (0b) changes it.
const char* convert_number(const char* cursor, std::int64_t* value)
{
    bool negative = *cursor == '-';
    if (negative) {
        ++cursor;
    }
    int base = 10;
    if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X') && digit_value(cursor[2]) < 16) {
        base = 16;
        cursor += 2;
    } else if (cursor[0] == '0') {
        base = 8;
    }
    // The magnitude is gathered as unsigned; the limit is 2^63 - 1, or 2^63 for a negative number.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1u : 0u);
    std::uint64_t magnitude = 0;
    bool saturated = false;
    for (int digit = digit_value(*cursor); digit < base; digit = digit_value(*++cursor)) {
        if (saturated) {
            continue;
        }
        const auto d = static_cast<std::uint64_t>(digit);
        if (magnitude > (limit - d) / static_cast<std::uint64_t>(base)) {
            saturated = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * static_cast<std::uint64_t>(base) + d;
        }
    }
    // Two's-complement wrap of the unsigned negation is exact, also for 2^63.
    *value = static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
    return cursor;
}

std::int32_t keyword_code(std::string_view word)
{
    for (const keyword& row : keyword_table) {
        if (row.name == word) {
            return row.code;
        }
    }
    return TOK_WORD;
}

}  // namespace

const char* next_token(const char* cursor, std::int32_t* code)
{
    while (is_space(*cursor)) {
        ++cursor;
    }
    if (*cursor == '\0') {
        *code = TOK_EOL;
        return cursor;
    }
    token_text[0] = '\0';

    if (is_letter(*cursor)) {
        std::size_t length = 0;
        while (length < MAX_TOKEN_LENGTH && is_word_char(*cursor)) {
            token_text[length++] = to_upper(*cursor++);
        }
        token_text[length] = '\0';
        *code = keyword_code(std::string_view(token_text.data(), length));
        return cursor;
    }

    if (is_digit(*cursor) || (*cursor == '-' && is_digit(cursor[1]))) {
        std::int64_t value = 0;
        cursor = convert_number(cursor, &value);
        token_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        *code = TOK_NUMBER;
        return cursor;
    }

    const char c = *cursor++;
    token_text[0] = c;
    token_text[1] = '\0';
    const int mode = find_mode(c);
    *code = mode >= 0 ? TOK_MODE_FIRST + mode : static_cast<std::int32_t>(static_cast<signed char>(c));
    return cursor;
}

}  // namespace redtrace
