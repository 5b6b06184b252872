// A command's man page (section 1) in roff, made from its option table and text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "programs/support/option_table.h"

namespace redtrace {

// NAME, SYNOPSIS, DESCRIPTION, OPTIONS (one entry per row, with the range of a number) and
// EXIT STATUS. `version` goes into the page's title line.
std::string format_man_page(const command_text& text, std::span<const option_doc> docs, std::string_view version);

}  // namespace redtrace
