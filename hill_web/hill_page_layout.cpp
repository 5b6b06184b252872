// The frame of the hill's pages: one style for all of them, written inline (no resource from elsewhere).
#include "hill_web/hill_page_layout.h"

#include <cstdio>

#include "common/html_text.h"

namespace redtrace {

namespace {

// Builds HTML by appending to one string the caller owns: page_open writes up to the opening of
// the main element, the caller adds the body, and page_close ends the document. Plain text has to
// pass through page_text, while anything appended directly is taken as finished markup. The URL
// helpers percent-encode hill names into paths, which page_link then escapes as attributes.
constexpr std::string_view STYLE =
    "body{font:14px/1.4 system-ui,sans-serif;margin:0;color:#222;background:#fafafa}\n"
    "header{background:#23395d;color:#fff;padding:8px 16px}\n"
    "header a{color:#fff;text-decoration:none;font-weight:600}\n"
    "main{padding:8px 16px 32px}\n"
    "h1{font-size:22px;margin:12px 0}\n"
    "h2{font-size:17px;margin:20px 0 8px}\n"
    "table{border-collapse:collapse;background:#fff}\n"
    "th,td{padding:3px 10px;border-bottom:1px solid #ddd;text-align:left;vertical-align:top}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    "pre{background:#fff;border:1px solid #ddd;padding:8px;overflow:auto;max-width:100%}\n"
    ".note{color:#555}\n"
    ".status{font-weight:600}\n"
    ".failed{color:#b00020}\n"
    "form label{display:block;margin:8px 0 2px}\n"
    "form input,form textarea{font:13px monospace;width:min(100%,720px)}\n"
    "form button{margin-top:10px;padding:4px 16px}\n"
    "nav.hill a{margin-right:14px}\n";

}  // namespace

void page_text(std::string& out, std::string_view text)
{
    html_put_text(out, text);
}

void page_open(std::string& out, std::string_view title, std::string_view extra_head)
{
    out +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page_text(out, title);
    out += "</title>\n";
    // Goes in unescaped, so callers must pass finished markup. It comes before STYLE, so where a
    // caller's rule and a shared rule have equal specificity, the shared one wins.
    out += extra_head;
    out += "<style>\n";
    out += STYLE;
    out += "</style>\n</head>\n<body>\n<header><a href=\"/\">Hills</a></header>\n<main>\n";
}

void page_close(std::string& out)
{
    out += "</main>\n</body>\n</html>\n";
}

// Works byte by byte, so a slash becomes %2F and cannot split the segment, and a two-byte UTF-8
// character becomes two escapes.
std::string url_segment(std::string_view text)
{
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index before DIGITS.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += ch;
        } else {
            out += '%';
            // High half first: 0xC3 gives 12 and then 3, written as %C3.
            out += DIGITS[c >> 4];
            out += DIGITS[c & 15];
        }
    }
    return out;
}

std::string hill_url(std::string_view hill)
{
    return "/hills/" + url_segment(hill);
}

std::string warrior_url(std::string_view hill, std::int64_t id)
{
    return hill_url(hill) + "/warriors/" + std::to_string(id);
}

std::string challenge_url(std::int64_t id)
{
    return "/challenges/" + std::to_string(id);
}

void page_link(std::string& out, std::string_view url, std::string_view text)
{
    out += "<a href=\"";
    page_text(out, url);
    out += "\">";
    page_text(out, text);
    out += "</a>";
}

std::string score_text(double score)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", score);
    return text;
}

std::string percent_text(std::int64_t part, std::int64_t whole)
{
    // Keeps the division below from a zero divisor.
    if (whole <= 0) {
        return "-";
    }
    char text[32];
    // Multiplying by 100.0 makes the arithmetic floating point: 1 of 3 gives 33.3%, not 0.
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

// Expects a percentage, not a fraction: 0.5 is written as 0.5%.
std::string share_text(double percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", percent);
    return text;
}

// The status only appears in the text; the caller sets the response's own code.
std::string format_error_page(int status, std::string_view message)
{
    std::string out;
    const std::string title = "Error " + std::to_string(status);
    page_open(out, title);
    out += "<h1>";
    page_text(out, title);
    out += "</h1>\n<p class=\"failed\" id=\"error\">";
    page_text(out, message);
    out += "</p>\n";
    page_close(out);
    return out;
}

}  // namespace redtrace
