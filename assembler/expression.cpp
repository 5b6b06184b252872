// Expression reader: precedence climbing over source tokens, checked depth, no overflow traps.
#include "assembler/expression.h"

#include <limits>

#include "assembler/source_token.h"

namespace redtrace {

namespace {

// Evaluates an expression while reading it, without building a tree. read_expression loads the
// first token and calls binary at the loosest level; binary calls itself one level tighter until
// operand reads a number, a name, a sign or a parenthesis, whose inside starts again at the
// loosest level. Values come back through a pointer and failure as false, which callers pass up at
// once, so the first error ends the reading. Sums and products go through unsigned numbers because
// signed overflow is undefined in C++.
std::int64_t wrap(std::uint64_t value)
{
    return static_cast<std::int64_t>(value);
}
std::int64_t add(std::int64_t a, std::int64_t b)
{
    return wrap(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t subtract(std::int64_t a, std::int64_t b)
{
    return wrap(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
std::int64_t multiply(std::int64_t a, std::int64_t b)
{
    return wrap(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

// Binary operator levels, loosest first.
enum level { LEVEL_OR, LEVEL_AND, LEVEL_COMPARE, LEVEL_SUM, LEVEL_PRODUCT, LEVEL_UNARY };

// Reads with one token of lookahead: `ahead` is the token at `at`, `after` where it ends.
struct reader {
    std::string_view line;
    std::size_t at;
    const name_lookup& lookup;
    std::string error;
    int depth = 0;
    source_token ahead{};
    std::size_t after = 0;

    // Scans from a copy of `at`, so the token ahead is seen but not consumed, and whatever ends
    // the expression is left for the caller of read_expression.
    void look() { after = at, ahead = next_source_token(line, after); }
    const source_token& peek() const { return ahead; }
    source_token take()
    {
        const source_token token = ahead;
        at = after;
        look();
        return token;
    }

    // Returns false so that a caller can store the message and its own failure in one step.
    bool fail(std::string message)
    {
        if (error.empty()) {
            error = std::move(message);
        }
        return false;
    }

    bool operand(std::int64_t* value);
    bool binary(level lowest, std::int64_t* value);
};

// An operator of another level gives false, which ends the loop in binary and leaves the token to
// a looser level.
bool operator_at(const source_token& token, level lvl)
{
    if (token.kind != source_token_kind::punctuation) {
        return false;
    }
    const std::string_view t = token.text;
    switch (lvl) {
    case LEVEL_OR: return t == "||";
    case LEVEL_AND: return t == "&&";
    case LEVEL_COMPARE: return t == "==" || t == "!=" || t == "<" || t == ">" || t == "<=" || t == ">=";
    case LEVEL_SUM: return t == "+" || t == "-";
    case LEVEL_PRODUCT: return t == "*" || t == "/" || t == "%";
    default: return false;
    }
}

bool reader::operand(std::int64_t* value)
{
    // Counts operands open inside one another: 199 parentheses around a number fit, 200 do not.
    // The early return skips the decrement, which does no harm as the failure ends the whole
    // reading.
    if (++depth > MAX_EXPRESSION_DEPTH) {
        return fail("expression nested too deeply");
    }
    const source_token token = take();
    bool ok = false;
    switch (token.kind) {
    case source_token_kind::number:
        *value = token.value;
        ok = true;
        break;
    case source_token_kind::bad_number: ok = fail("bad number " + describe_token(token)); break;
    case source_token_kind::word: {
        // Tested before the lookup, so "x=" gets this message whether or not x is defined.
        if (peek().kind == source_token_kind::punctuation && peek().text == "=") {
            ok = fail("register variables are not supported: '" + std::string(token.text) + "='");
        } else if (!lookup) {
            *value = 0;
            ok = true;
        } else if (!lookup(token.text, value)) {
            ok = fail("undefined label '" + std::string(token.text) + "'");
        } else {
            ok = true;
        }
        break;
    }
    case source_token_kind::punctuation:
        if (token.text == "(") {
            ok = binary(LEVEL_OR, value);
            if (ok) {
                const source_token close = take();
                ok = close.kind == source_token_kind::punctuation && close.text == ")"
                         ? true
                         : fail("missing ')' before " + describe_token(close));
            }
        } else if (token.text == "-" || token.text == "+" || token.text == "!") {
            // Calling operand rather than binary binds the sign to the next value alone: "-2*3" is
            // (-2)*3, and "!0+1" is 2. Negating by subtract lets the smallest number wrap to
            // itself.
            std::int64_t inner = 0;
            ok = operand(&inner);
            *value = token.text == "-" ? subtract(0, inner) : token.text == "!" ? (inner == 0 ? 1 : 0) : inner;
        } else if (token.text == "=") {
            ok = fail("register variables are not supported: '='");
        } else {
            ok = fail("expected a value, found " + describe_token(token));
        }
        break;
    case source_token_kind::bad_byte:
    case source_token_kind::end: ok = fail("expected a value, found " + describe_token(token)); break;
    }
    --depth;
    return ok;
}

// Tighter operators are finished first: for "1+2*3" the sum level gets 1, sees '+', and asks the
// product level for the right side, which returns 6, giving 7.
bool reader::binary(level lowest, std::int64_t* value)
{
    if (lowest == LEVEL_UNARY) {
        return operand(value);
    }
    const auto next = static_cast<level>(lowest + 1);
    if (!binary(next, value)) {
        return false;
    }
    // Looping instead of recursing on the same level groups from the left: "10-4-3" goes 10, 6, 3.
    while (operator_at(peek(), lowest)) {
        const source_token op = take();
        std::int64_t right = 0;
        // The right side is evaluated whatever the left one is, so with a lookup "0 && 1/0" still
        // fails with a division by zero.
        if (!binary(next, &right)) {
            return false;
        }
        const std::string_view t = op.text;
        std::int64_t& left = *value;
        if (t == "||") {
            left = (left != 0 || right != 0) ? 1 : 0;
        } else if (t == "&&") {
            left = (left != 0 && right != 0) ? 1 : 0;
        } else if (t == "==") {
            left = left == right;
        } else if (t == "!=") {
            left = left != right;
        } else if (t == "<") {
            left = left < right;
        } else if (t == ">") {
            left = left > right;
        } else if (t == "<=") {
            left = left <= right;
        } else if (t == ">=") {
            left = left >= right;
        } else if (t == "+") {
            left = add(left, right);
        } else if (t == "-") {
            left = subtract(left, right);
        } else if (t == "*") {
            left = multiply(left, right);
        } else if (right == 0) {
            if (lookup) {
                return fail("division by zero");
            }
            left = 0;
        } else if (left == std::numeric_limits<std::int64_t>::min() && right == -1) {
            // The one quotient beyond 64 bits wraps; its remainder is 0.
            left = t == "/" ? left : 0;
        } else {
            // C++ division truncates toward zero and the remainder takes the sign of the left
            // side: -7/2 is -3 and -7%2 is -1.
            left = t == "/" ? left / right : left % right;
        }
    }
    return true;
}

}  // namespace

expression_value read_expression(std::string_view line, std::size_t& at, const name_lookup& lookup)
{
    reader r{line, at, lookup, {}};
    r.look();
    expression_value result;
    result.ok = r.binary(LEVEL_OR, &result.value);
    // Operators store into the result as they go, so a failure can leave a partial value behind;
    // it is reset here.
    if (!result.ok) {
        result.error = r.error;
        result.value = 0;
    }
    // Also set after a failure, to the point where reading stopped.
    at = r.at;
    return result;
}

}  // namespace redtrace
