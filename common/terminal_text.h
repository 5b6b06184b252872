// Text from outside made fit for one line of a terminal.
#pragma once

#include <string>
#include <string_view>

namespace redtrace {

// `text` (any bytes) as one line that a terminal shows as it reads and cannot act on. Ordinary
// UTF-8 is kept; everything else is written visibly in ASCII:
// - C0 controls and DEL as \n, \t, \r and \xHH ("\x1b"), and the backslash itself as "\\";
// - each byte of an ill-formed UTF-8 sequence as \xHH ("\x9b"), so a raw 8-bit control byte
//   never reaches the terminal;
// - the C1 controls U+0080 .. U+009F and the bidirectional embeddings, overrides and isolates
//   U+202A .. U+202E and U+2066 .. U+2069 as \uHHHH ("\u202e").
std::string printable(std::string_view text);

// printable() for each line of `text`, the line breaks kept: several lines of a message that
// were made to be several lines.
std::string printable_lines(std::string_view text);

// For lines whose bytes are fixed (trace-report's "PATH: x3", the loader's messages): only what
// a terminal acts on is escaped, in the same forms as printable(): C0 controls and DEL, the raw
// bytes 0x80 .. 0x9F outside well-formed UTF-8, the C1 controls in UTF-8 and the bidirectional
// formatting characters. Every other byte, a backslash or an ill-formed byte from 0xA0 up, is
// kept, so ordinary names in any encoding keep their bytes.
std::string without_terminal_controls(std::string_view text);

}  // namespace redtrace
