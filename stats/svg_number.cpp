// Numbers in SVG attributes.
#include "stats/svg_number.h"

#include <cmath>
#include <cstdint>

namespace redtrace {

void svg_put_number(text_out& out, double value)
{
    // Pixel positions: two decimals are plenty and keep the page small.
    double rounded = std::round(value * 100) / 100;
    if (rounded == std::floor(rounded)) {
        if (rounded < 0) {
            text_put(out, '-');
            rounded = -rounded;
        }
        text_put_decimal(out, static_cast<std::uint64_t>(rounded));
    } else {
        text_put_fixed(out, rounded, 2);
    }
}

void svg_put_attribute(text_out& out, std::string_view name, double value)
{
    text_put(out, ' ');
    text_put(out, name);
    text_put(out, "=\"");
    svg_put_number(out, value);
    text_put(out, '"');
}

}  // namespace redtrace
