// The man page made from an option table: roff escapes and one entry per option.
#include "programs/support/man_page.h"

#include <gtest/gtest.h>

#include <string>

namespace redtrace {
namespace {

// Compares the complete roff text made from one command description and two options, so any change
// in the layout or the escaping shows up here: hyphens become \-, a backslash becomes \e, and a
// description line that begins with a dot or an apostrophe gets \& in front.
TEST(ManPage, EscapesWhatRoffWouldReadAsControls)
{
    const command_text text = {.name = "odd-tool",
                               .summary = "reads C:\\path",
                               .synopsis = "odd-tool [--level N] FILE",
                               .description = "First line.\n.not a request\n'nor this\n",
                               .footer = "",
                               .exit_status = "0 or 1.\n",
                               .help_column = 0};
    // The line break in the first help text becomes a space, and the number's range is added as a
    // sentence, with the minus of -3 escaped too. The second option takes no value, so its help
    // just gets a full stop.
    const option_doc docs[] = {
        {"--level", 0, value_kind::number, "N", -3, 9, "how deep\nit goes"},
        {"--help", 'h', value_kind::none, "", 0, 0, "this help"},
    };
    EXPECT_EQ(format_man_page(text, docs, "1.2.3"),
              ".TH ODD\\-TOOL 1 \"\" \"redtrace 1.2.3\" \"User Commands\"\n"
              ".SH NAME\n"
              "odd\\-tool \\- reads C:\\epath\n"
              ".SH SYNOPSIS\n"
              ".B odd\\-tool\n"
              "[\\-\\-level N] FILE\n"
              ".SH DESCRIPTION\n"
              ".nf\n"
              "First line.\n"
              "\\&.not a request\n"
              "\\&'nor this\n"
              ".fi\n"
              ".SH OPTIONS\n"
              ".TP\n"
              "\\fB\\-\\-level\\fR \\fIN\\fR\n"
              "how deep it goes; N is a number from \\-3 to 9.\n"
              ".TP\n"
              "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
              "this help.\n"
              ".SH EXIT STATUS\n"
              "0 or 1.\n");
}

}  // namespace
}  // namespace redtrace
