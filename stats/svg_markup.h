// Pieces of SVG markup: the opening tag of a picture, pixel positions written short.
#pragma once

#include <string_view>

#include "stats/text_out.h"

namespace redtrace {

// Writes `value` rounded to two decimals, without a fraction when it is whole.
void svg_put_number(text_out& out, double value);

// Writes ` NAME="VALUE"` with the value as svg_put_number writes it.
void svg_put_attribute(text_out& out, std::string_view name, double value);

// Writes `<svg xmlns=... class="CLASSES" id="ID" width="W" height="H" viewBox="0 0 W H"EXTRA>`
// and a newline; EXTRA holds further attributes, each with its leading blank.
void svg_put_open(text_out& out, std::string_view classes, std::string_view id, double width, double height,
                  std::string_view extra);

}  // namespace redtrace
