// Numbers in SVG attributes: pixel positions written short.
#pragma once

#include <string_view>

#include "stats/text_out.h"

namespace redtrace {

// Writes `value` rounded to two decimals, without a fraction when it is whole.
void svg_put_number(text_out& out, double value);

// Writes ` NAME="VALUE"` with the value as svg_put_number writes it.
void svg_put_attribute(text_out& out, std::string_view name, double value);

}  // namespace redtrace
