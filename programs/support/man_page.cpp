// A command's man page made from its option table and text.
#include "programs/support/man_page.h"

#include <cctype>

namespace redtrace {

namespace {

// Text as roff reads it literally: a backslash is "\e", a hyphen "\-" (so option names stay
// ASCII hyphens), and a line starting with a control character is guarded by "\&".
std::string escaped(std::string_view text)
{
    std::string out;
    bool line_start = true;
    for (const char c : text) {
        if (line_start && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        line_start = c == '\n';
    }
    return out;
}

// One paragraph: the help text's line breaks become spaces for roff to fill.
std::string filled(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c == '\n') {
            c = ' ';
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return escaped(out);
}

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

std::string format_man_page(const command_text& text, std::span<const option_doc> docs, std::string_view version)
{
    const std::string name = escaped(text.name);
    std::string page =
        ".TH " + escaped(upper(text.name)) + " 1 \"\" \"redtrace " + escaped(version) + "\" \"User Commands\"\n";
    page += ".SH NAME\n" + name + " \\- " + escaped(text.summary) + "\n";

    std::string_view synopsis = text.synopsis;
    if (synopsis.starts_with(text.name)) {
        synopsis.remove_prefix(text.name.size());
    }
    // A text line that starts with a space would break the line after the name.
    while (synopsis.starts_with(' ')) {
        synopsis.remove_prefix(1);
    }
    page += ".SH SYNOPSIS\n.B " + name + "\n" + filled(synopsis) + "\n";

    // The description keeps --help's lines as they are.
    page += ".SH DESCRIPTION\n.nf\n" + escaped(text.description) + ".fi\n";

    if (!docs.empty()) {
        page += ".SH OPTIONS\n";
        for (const option_doc& doc : docs) {
            page += ".TP\n";
            if (doc.short_name != 0) {
                page += "\\fB\\-" + std::string(1, doc.short_name) + "\\fR, ";
            }
            page += "\\fB" + escaped(doc.name) + "\\fR";
            if (doc.kind != value_kind::none) {
                page += " \\fI" + escaped(doc.value_name) + "\\fR";
            }
            page += '\n';
            page += filled(option_help(doc));
            if (doc.kind == value_kind::number) {
                page += "; " + escaped(doc.value_name) + " is a number from " + escaped(std::to_string(doc.low)) +
                        " to " + escaped(std::to_string(doc.high));
            }
            page += ".\n";
        }
    }
    page += ".SH EXIT STATUS\n" + filled(text.exit_status) + "\n";
    return page;
}

}  // namespace redtrace
