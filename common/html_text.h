// Text in HTML: element content and attribute values with & < > " ' as character references.
#pragma once

#include <string>
#include <string_view>

namespace redtrace {

// Appends `text` with & < > " ' as &amp; &lt; &gt; &quot; &#39; and every other byte as it is
// (for a page whose labels keep the bytes they were given).
void html_put_escaped_bytes(std::string& out, std::string_view text);

// Appends `text` (any bytes) as valid UTF-8, each maximal subpart of an ill-formed sequence as
// U+FFFD, with the same character references.
void html_put_text(std::string& out, std::string_view text);

}  // namespace redtrace
