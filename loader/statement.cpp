// Statement parser for the strict load-file form: every instruction spelled out in full.
#include "loader/statement.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/fatal.h"
#include "loader/token.h"

namespace redtrace {

namespace {

// The syntax error "token '<shown>' not <expected>". A number shows its 32-bit value in
// decimal; any other token shows token_text, or (null) when that is empty.
status reject_token(std::int32_t code, const char* expected)
{
    // Room for the longest value, "-2147483648", which takes 12 bytes with its NUL.
    char number[16];
    const char* shown = token_text.data();
    if (code == TOK_NUMBER) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(token_value));
        // The end-of-line token leaves token_text as it was, so a line cut short names its last
        // word: "MOV" alone gives "token 'MOV' not '.'". A number empties the text, so a line
        // ending where the comma belongs shows (null).
        shown = number;
    } else if (token_text[0] == '\0') {
        shown = "(null)";
    }
    return status_error(error_code::load_syntax, std::string("token '") + shown + "' not " + expected);
}

status parsed(int* result, int value)
{
    *result = value;
    return status_ok();
}

bool is_opcode(std::int32_t code)
{
    return code >= TOK_OPCODE_FIRST && code <= TOK_OPCODE_LAST;
}
bool is_modifier(std::int32_t code)
{
    return code >= TOK_MODIFIER_FIRST && code <= TOK_MODIFIER_LAST;
}
bool is_mode(std::int32_t code)
{
    return code >= TOK_MODE_FIRST && code <= TOK_MODE_LAST;
}

// The operand reduced into 0 .. core_size - 1.
std::uint16_t reduce_operand(std::int32_t value, std::int32_t core_size)
{
    // The remainder takes the sign of the dividend: in a core of 8000, -1 gives -1 and becomes
    // 7999, while -8000 gives 0 and stays.
    std::int32_t reduced = value % core_size;
    if (reduced < 0) {
        reduced += core_size;
    }
    return static_cast<std::uint16_t>(reduced);
}

std::uint16_t low_16_bits(std::int32_t value)
{
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// Works left to right, one token at a time, and returns at the first that does not fit. Each
// next_token call may overwrite the shared token_text and token_value, so a value has to be used
// before the next call.
status parse_statement_result(const char* line, instruction* slot, std::int32_t core_size, int* result)
{
    std::int32_t code = TOK_EOL;
    bool start_flag = false;

    line = next_token(line, &code);
    if (code == TOK_EOL || code == ';') {
        return parsed(result, STMT_NONE);
    }
    if (code == TOK_WORD) {
        // PROGRAM is not in the keyword table and so arrives as a plain word; words are
        // upper-cased, so any letter case matches.
        if (std::strcmp(token_text.data(), "PROGRAM") == 0) {
            return parsed(result, STMT_NONE);
        }
        return reject_token(code, "an opcode");
    }
    if (code == TOK_START) {
        // START only sets a flag here and parsing goes on with the next token; the flag matters
        // only if an instruction follows.
        start_flag = true;
        line = next_token(line, &code);
    }

    if (code == TOK_PIN) {
        line = next_token(line, &code);
        if (code != TOK_NUMBER) {
            return reject_token(code, "an integer -- PIN must be an unsigned integer");
        }
        // a_value merely carries the number to the loader, which reads it at once and does not
        // advance its length, so a later instruction reuses the slot. No reduction by core_size
        // applies: 70000 becomes 4464.
        slot->a_value = low_16_bits(token_value);
        return parsed(result, STMT_PIN);
    }
    if (code == TOK_END) {
        return parsed(result, STMT_END);
    }
    if (code == TOK_ORG) {
        line = next_token(line, &code);
        // Reporting no statement leaves the loader's start index alone, so an instruction marked
        // START can set it.
        if (code == TOK_START) {
            return parsed(result, STMT_NONE);
        }
        if (code != TOK_NUMBER) {
            return reject_token(code, "an integer -- an int or \"START\" follows ORG");
        }
        slot->a_value = low_16_bits(token_value);
        return parsed(result, STMT_ORG);
    }

    // opcode
    if (!is_opcode(code)) {
        return reject_token(code, "an opcode");
    }
    // CMP and SEQ share a token code, so both give the same index.
    const std::int32_t opcode = code - TOK_OPCODE_FIRST;
    // '.'
    line = next_token(line, &code);
    if (code != '.') {
        return reject_token(code, "'.'");
    }
    // modifier
    line = next_token(line, &code);
    if (!is_modifier(code)) {
        return reject_token(code, "a modifier");
    }
    const std::int32_t modifier = code - TOK_MODIFIER_FIRST;
    // A mode
    line = next_token(line, &code);
    if (!is_mode(code)) {
        return reject_token(code, "an addressing mode specifier");
    }
    const std::int32_t a_mode = code - TOK_MODE_FIRST;
    // A value
    line = next_token(line, &code);
    if (code != TOK_NUMBER) {
        return reject_token(code, "an integer");
    }
    // Stored before the rest of the line is checked, which is why a later syntax error can leave a
    // changed slot.
    slot->a_value = reduce_operand(token_value, core_size);
    // ','
    line = next_token(line, &code);
    if (code != ',') {
        return reject_token(code, "','");
    }
    // B mode
    line = next_token(line, &code);
    if (!is_mode(code)) {
        return reject_token(code, "an addressing mode specifier");
    }
    const std::int32_t b_mode = code - TOK_MODE_FIRST;
    // B value
    next_token(line, &code);
    // The cursor is not kept after this token, so trailing text on the line is never looked at.
    if (code != TOK_NUMBER) {
        return reject_token(code, "an integer");
    }
    slot->b_value = reduce_operand(token_value, core_size);

    // Built only once every token has been accepted, so a rejected line never changes the word.
    slot->word = make_word(static_cast<unsigned>(opcode), static_cast<unsigned>(modifier),
                           static_cast<unsigned>(a_mode), static_cast<unsigned>(b_mode));
    if (start_flag) {
        // The flag is a message to the loader, which records the instruction's index as the start
        // and clears the bit again.
        slot->word = static_cast<std::uint16_t>(slot->word | WORD_START_FLAG);
    }
    return parsed(result, STMT_INSTRUCTION);
}

int parse_statement(const char* line, instruction* slot, std::int32_t core_size)
{
    int result = STMT_NONE;
    status parse = parse_statement_result(line, slot, core_size, &result);
    if (!parse.ok()) {
        fatal_error("%s\n", parse.message.c_str());
    }
    return result;
}

}  // namespace redtrace
