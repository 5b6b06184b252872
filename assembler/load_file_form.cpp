// An assembled warrior in load-file text.
#include "assembler/load_file_form.h"

#include <string>

#include "common/load_file_text.h"

namespace redtrace {

namespace {

// A name or author on one comment line: a byte that would end or break the line becomes a blank.
std::string one_line(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

std::string format_load_file(const redcode_warrior& w, std::int64_t core_size)
{
    std::string text = ";redcode-94\n";
    if (!w.name.empty()) {
        text += ";name " + one_line(w.name) + "\n";
    }
    if (!w.author.empty()) {
        text += ";author " + one_line(w.author) + "\n";
    }
    text += "ORG " + std::to_string(w.start) + "\n";
    if (w.has_pin) {
        text += "PIN " + std::to_string(w.pin) + "\n";
    }
    for (const instruction& cell : w.code) {
        append_load_file_instruction(text, cell, static_cast<std::uint32_t>(core_size));
        text += '\n';
    }
    text += "END\n";
    return text;
}

}  // namespace redtrace
