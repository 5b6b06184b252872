// An assembled warrior in load-file text.
#include "assembler/load_file_form.h"

#include <string>

#include "common/names.h"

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

std::string signed_value(std::uint16_t value, std::int64_t core_size)
{
    const std::int64_t v = value;
    return std::to_string(v > core_size / 2 ? v - core_size : v);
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
        text += format_load_file_instruction(cell, core_size);
        text += '\n';
    }
    text += "END\n";
    return text;
}

std::string format_load_file_instruction(const instruction& cell, std::int64_t core_size)
{
    std::string text(opcode_names[word_opcode(cell.word)]);
    text += '.';
    text += modifier_names[word_modifier(cell.word)];
    text += ' ';
    text += mode_chars[word_a_mode(cell.word)];
    text += signed_value(cell.a_value, core_size);
    text += ", ";
    text += mode_chars[word_b_mode(cell.word)];
    text += signed_value(cell.b_value, core_size);
    return text;
}

}  // namespace redtrace
