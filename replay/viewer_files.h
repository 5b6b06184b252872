// The viewer page's style and scripts: the files of replay/viewer/, embedded by the build.
#pragma once

#include <string_view>

namespace redtrace {

std::string_view viewer_style();              // viewer.css
std::string_view viewer_round_data_script();  // round_data.js: the data decoded, a cell's text
std::string_view viewer_script();             // viewer.js: the page itself

}  // namespace redtrace
