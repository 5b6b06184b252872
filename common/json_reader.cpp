// A recursive-descent JSON reader over a string_view, bounded in depth.
#include "common/json_reader.h"

#include <charconv>
#include <functional>
#include <set>

#include "common/utf8_text.h"

namespace redtrace {

namespace {

// Parses JSON by recursive descent with one cursor shared by the parse functions, which on success
// leave it just past what they read. The first failure records its message and position, and false
// travels back up to json_parse, which turns the position into a line and column. A null output
// pointer runs the same checks while storing nothing, which is how members the filter rejects are
// skipped. Numbers stay as their source text until json_unsigned or json_signed converts them.
struct json_cursor {
    std::string_view text;
    // Byte offset of the next unread character. It never exceeds text.size(), which the substr
    // calls and the subtraction in hex4 rely on.
    std::size_t at = 0;
    const json_member_filter* keep = nullptr;  // null: every member is kept
    std::string error;                         // set by the first failure
    std::size_t error_at = 0;
};

// Keeps only the first message and position, and returns false so that a parse function can fail
// in a single return statement.
bool fail(json_cursor& c, std::string what)
{
    if (c.error.empty()) {
        c.error = std::move(what);
        c.error_at = c.at;
    }
    return false;
}

void skip_space(json_cursor& c)
{
    while (c.at < c.text.size() &&
           (c.text[c.at] == ' ' || c.text[c.at] == '\t' || c.text[c.at] == '\n' || c.text[c.at] == '\r')) {
        ++c.at;
    }
}

// substr stops at the end of the text, so a cut-off "tru" compares unequal rather than being read
// past its end. Letters after a full match, as in "truex", are left for the caller to refuse.
bool literal(json_cursor& c, std::string_view word)
{
    if (c.text.substr(c.at, word.size()) != word) {
        return fail(c, "not a JSON value");
    }
    c.at += word.size();
    return true;
}

// Appends one code point as UTF-8 in one to four bytes: 0x20AC takes the three-byte branch and
// becomes E2 82 AC. The caller must keep surrogates out, as they have no UTF-8 form.
void put_code_point(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Four hex digits after "\u"; c.at is on the first digit.
bool hex4(json_cursor& c, std::uint32_t& out)
{
    if (c.text.size() - c.at < 4) {
        return fail(c, "a \\u escape needs four hex digits");
    }
    out = 0;
    for (int k = 0; k < 4; ++k) {
        char h = c.text[c.at];
        std::uint32_t digit = 0;
        if (h >= '0' && h <= '9') {
            digit = static_cast<std::uint32_t>(h - '0');
        } else if (h >= 'a' && h <= 'f') {
            digit = static_cast<std::uint32_t>(h - 'a' + 10);
        } else if (h >= 'A' && h <= 'F') {
            digit = static_cast<std::uint32_t>(h - 'A' + 10);
        } else {
            return fail(c, "a \\u escape needs four hex digits");
        }
        out = out * 16 + digit;
        ++c.at;
    }
    return true;
}

// A string; c.at is on its opening quote.
bool parse_string(json_cursor& c, std::string& out)
{
    ++c.at;
    out.clear();
    while (true) {
        if (c.at >= c.text.size()) {
            return fail(c, "the string has no closing quote");
        }
        auto byte = static_cast<unsigned char>(c.text[c.at]);
        if (byte == '"') {
            ++c.at;
            return true;
        }
        // Line breaks and tabs inside a string must be written as escapes; the raw bytes are
        // refused.
        if (byte < 0x20) {
            return fail(c, "a control character in a string");
        }
        if (byte >= 0x80) {
            // A multi-byte character is checked and copied whole, so the stored text stays valid
            // UTF-8.
            std::size_t length = utf8_sequence_length(c.text.substr(c.at));
            if (length == 0) {
                return fail(c, "not UTF-8");
            }
            out.append(c.text.substr(c.at, length));
            c.at += length;
            continue;
        }
        if (byte != '\\') {
            out += static_cast<char>(byte);
            ++c.at;
            continue;
        }
        ++c.at;
        if (c.at >= c.text.size()) {
            return fail(c, "the string has no closing quote");
        }
        // Steps past the escape letter, so that hex4 starts on its first digit; the default case
        // steps back to make the error point at the letter.
        char escape = c.text[c.at++];
        switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t cp = 0;
            if (!hex4(c, cp)) {
                return false;
            }
            // A high surrogate counts only together with a low one in the escape right after it.
            // If that second escape has bad digits, the whole string fails.
            if (cp >= 0xD800 && cp < 0xDC00 && c.text.substr(c.at, 2) == "\\u") {
                std::size_t back = c.at;
                c.at += 2;
                std::uint32_t low = 0;
                if (!hex4(c, low)) {
                    return false;
                }
                if (low >= 0xDC00 && low < 0xE000) {
                    // Each half carries ten bits: D83D then DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600. The highest pair gives 0x10FFFF, so four bytes are enough.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else {
                    c.at = back;  // the next escape stands on its own
                }
            }
            if (cp >= 0xD800 && cp < 0xE000) {
                out.append(UTF8_REPLACEMENT);
            } else {
                put_code_point(out, cp);
            }
            break;
        }
        default: --c.at; return fail(c, "an unknown escape in a string");
        }
    }
}

// False at the end of the text, so callers need no bounds check before the next digit.
bool is_digit(json_cursor& c)
{
    return c.at < c.text.size() && c.text[c.at] >= '0' && c.text[c.at] <= '9';
}

// Checks the grammar and keeps the digits as written, so no precision is lost here. parse_value
// sends any character it does not recognise here, which is why a stray letter is reported as not
// being a value.
bool parse_number(json_cursor& c, std::string& out)
{
    std::size_t start = c.at;
    if (c.text[c.at] == '-') {
        ++c.at;
    }
    if (!is_digit(c)) {
        return fail(c, "not a JSON value");
    }
    // A leading zero stands alone: "012" ends after the 0, and the caller then fails on the 1.
    if (c.text[c.at] == '0') {
        ++c.at;
    } else {
        while (is_digit(c)) {
            ++c.at;
        }
    }
    if (c.at < c.text.size() && c.text[c.at] == '.') {
        ++c.at;
        if (!is_digit(c)) {
            return fail(c, "a number needs digits after its point");
        }
        while (is_digit(c)) {
            ++c.at;
        }
    }
    if (c.at < c.text.size() && (c.text[c.at] == 'e' || c.text[c.at] == 'E')) {
        ++c.at;
        if (c.at < c.text.size() && (c.text[c.at] == '+' || c.text[c.at] == '-')) {
            ++c.at;
        }
        if (!is_digit(c)) {
            return fail(c, "a number needs digits in its exponent");
        }
        while (is_digit(c)) {
            ++c.at;
        }
    }
    out.assign(c.text.substr(start, c.at - start));
    return true;
}

// `out` null: the value is read and checked but nothing of it is kept. `holder` names the member
// whose value holds it ("" at the top; an array's items share the array's).
bool parse_value(json_cursor& c, json_value* out, std::size_t depth, std::string_view holder);

bool parse_array(json_cursor& c, json_value* out, std::size_t depth, std::string_view holder)
{
    ++c.at;
    skip_space(c);
    // The empty array is handled before the loop, because the loop demands a value after each
    // comma; that makes "[1,]" an error.
    if (c.at < c.text.size() && c.text[c.at] == ']') {
        ++c.at;
        return true;
    }
    while (true) {
        // The item is filled in place, and the next one is added only after this call returns, so
        // the pointer stays good throughout.
        if (!parse_value(c, out != nullptr ? &out->items.emplace_back() : nullptr, depth, holder)) {
            return false;
        }
        skip_space(c);
        if (c.at < c.text.size() && c.text[c.at] == ',') {
            ++c.at;
            continue;
        }
        if (c.at < c.text.size() && c.text[c.at] == ']') {
            ++c.at;
            return true;
        }
        return fail(c, "expected , or ] in an array");
    }
}

bool parse_object(json_cursor& c, json_value* out, std::size_t depth, std::string_view holder)
{
    ++c.at;
    // So that a repeat is found in log time, however many members; a skipped object is checked
    // as well, so that skipping accepts only what reading whole accepts.
    std::set<std::string, std::less<>> seen;
    skip_space(c);
    if (c.at < c.text.size() && c.text[c.at] == '}') {
        ++c.at;
        return true;
    }
    while (true) {
        skip_space(c);
        if (c.at >= c.text.size() || c.text[c.at] != '"') {
            return fail(c, "expected a member name in quotes");
        }
        std::size_t name_at = c.at;
        std::string name;
        if (!parse_string(c, name)) {
            return false;
        }
        if (!seen.insert(name).second) {
            // Moves the cursor back so that the error points at the opening quote of the repeated
            // name.
            c.at = name_at;
            return fail(c, "the member \"" + valid_utf8(name) + "\" is given twice");
        }
        skip_space(c);
        if (c.at >= c.text.size() || c.text[c.at] != ':') {
            return fail(c, "expected : after a member name");
        }
        ++c.at;
        json_value* member = nullptr;
        // names and items grow together, so that index k means the same member in both;
        // json_member depends on this. Inside a skipped object out is null, so the filter is not
        // asked again.
        if (out != nullptr && (c.keep == nullptr || (*c.keep)(holder, name))) {
            out->names.push_back(name);
            member = &out->items.emplace_back();
        }
        if (!parse_value(c, member, depth, name)) {
            return false;
        }
        skip_space(c);
        if (c.at < c.text.size() && c.text[c.at] == ',') {
            ++c.at;
            continue;
        }
        if (c.at < c.text.size() && c.text[c.at] == '}') {
            ++c.at;
            return true;
        }
        return fail(c, "expected , or } in an object");
    }
}

bool parse_value(json_cursor& c, json_value* out, std::size_t depth, std::string_view holder)
{
    json_value skipped;  // what a skipped string or number is read into
    json_value& value = out != nullptr ? *out : skipped;
    skip_space(c);
    if (c.at >= c.text.size()) {
        return fail(c, "the text ends where a value should be");
    }
    switch (c.text[c.at]) {
    case '{':
    case '[':
        // depth counts the containers around this value. Exactly JSON_MAX_DEPTH levels are
        // accepted, and one more is refused before recursing, which bounds the stack that nested
        // input can use.
        if (depth == JSON_MAX_DEPTH) {
            return fail(c, "arrays and objects nested more than " + std::to_string(JSON_MAX_DEPTH) + " deep");
        }
        if (c.text[c.at] == '{') {
            value.kind = json_kind::object;
            // Passes out rather than the address of value: a null pointer has to stay null for the
            // contents to be skipped too.
            return parse_object(c, out, depth + 1, holder);
        }
        value.kind = json_kind::array;
        return parse_array(c, out, depth + 1, holder);
    case '"': value.kind = json_kind::string; return parse_string(c, value.text);
    case 't':
        value.kind = json_kind::boolean;
        value.boolean = true;
        return literal(c, "true");
    case 'f': value.kind = json_kind::boolean; return literal(c, "false");
    case 'n': value.kind = json_kind::null; return literal(c, "null");
    default: value.kind = json_kind::number; return parse_number(c, value.text);
    }
}

}  // namespace

status json_parse(std::string_view text, json_value& out)
{
    return json_parse(text, out, json_member_filter{});
}

status json_parse(std::string_view text, json_value& out, const json_member_filter& keep)
{
    json_cursor c;
    c.text = text;
    // An empty filter becomes a null pointer, so parse_object never calls it and keeps all
    // members.
    c.keep = keep ? &keep : nullptr;
    // Drops what an earlier parse left. After a failure out may hold part of the document, so the
    // caller must go by the status.
    out = json_value{};
    if (parse_value(c, &out, 0, "")) {
        skip_space(c);
        // Only white space may follow the value; "1 2" fails at the 2.
        if (c.at == c.text.size()) {
            return status_ok();
        }
        fail(c, "more text after the value");
    }
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t k = 0; k < c.error_at && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++line;
            line_start = k + 1;
        }
    }
    return status_error(error_code::json_syntax, "line " + std::to_string(line) + " column " +
                                                     std::to_string(c.error_at - line_start + 1) + ": " + c.error);
}

// Searches the names in order, so the cost grows with the number of members. Null means either no
// such member or not an object; otherwise the pointer leads into value and is good only while
// value is left unchanged.
const json_value* json_member(const json_value& value, std::string_view name)
{
    if (value.kind != json_kind::object) {
        return nullptr;
    }
    for (std::size_t k = 0; k < value.names.size(); ++k) {
        if (value.names[k] == name) {
            return &value.items[k];
        }
    }
    return nullptr;
}

namespace {

template <typename T>
bool json_integer(const json_value& value, T& out)
{
    // A point or an exponent is refused even when the number is whole, so neither "1.0" nor "1e3"
    // is an integer here.
    if (value.kind != json_kind::number || value.text.find_first_of(".eE") != std::string::npos) {
        return false;
    }
    const char* first = value.text.data();
    const char* last = first + value.text.size();
    if constexpr (std::is_unsigned_v<T>) {
        // Refuses "-0" as well, which json_signed reads as 0.
        if (first != last && *first == '-') {
            return false;
        }
    }
    T parsed{};
    auto [end, error] = std::from_chars(first, last, parsed);
    // Covers overflow, such as 18446744073709551616 for the unsigned type, and characters left
    // unread. out is written only after this test, so a failure leaves the caller's value as it
    // was.
    if (error != std::errc{} || end != last) {
        return false;
    }
    out = parsed;
    return true;
}

}  // namespace

bool json_unsigned(const json_value& value, std::uint64_t& out)
{
    return json_integer(value, out);
}

bool json_signed(const json_value& value, std::int64_t& out)
{
    return json_integer(value, out);
}

}  // namespace redtrace
