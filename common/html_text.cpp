// Text in HTML: element content and attribute values with & < > " ' as character references.
#include "common/html_text.h"

#include "common/utf8_text.h"

namespace redtrace {

namespace {

// The reference that stands for `c`, or nothing when it stands for itself.
std::string_view reference_of(char c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return {};
    }
}

}  // namespace

void html_put_escaped_bytes(std::string& out, std::string_view text)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view reference = reference_of(text[i]);
        if (reference.empty()) {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(reference);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

void html_put_text(std::string& out, std::string_view text)
{
    for_each_utf8_piece(text, [&](std::string_view piece, bool valid) {
        if (!valid) {
            out.append(UTF8_REPLACEMENT);
            return;
        }
        std::string_view reference = reference_of(piece[0]);
        out.append(reference.empty() ? piece : reference);
    });
}

}  // namespace redtrace
