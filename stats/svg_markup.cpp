// Pieces of SVG markup.
#include "stats/svg_markup.h"

#include <cmath>
#include <cstdint>

namespace redtrace {

void svg_put_number(text_out& out, double value)
{
    // Pixel positions: two decimals are plenty and keep the page small.
    double rounded = std::round(value * 100) / 100;
    // Tests the rounded value, not the original: 3.999 becomes 4 and is written "4", while 12.346
    // is written as 12.35.
    if (rounded == std::floor(rounded)) {
        // The decimal writer is given an unsigned number, so the sign goes out first: -2.004 gives
        // "-2". A tiny negative such as -0.001 rounds to zero, fails this test and is written "0".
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

// Classes, id and extra are copied unescaped, so they must already be valid inside the tag. Using
// width and height again for the viewBox makes one user unit one pixel.
void svg_put_open(text_out& out, std::string_view classes, std::string_view id, double width, double height,
                  std::string_view extra)
{
    text_put(out, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"");
    text_put(out, classes);
    text_put(out, "\" id=\"");
    text_put(out, id);
    text_put(out, "\"");
    svg_put_attribute(out, "width", width);
    svg_put_attribute(out, "height", height);
    text_put(out, " viewBox=\"0 0 ");
    svg_put_number(out, width);
    text_put(out, ' ');
    svg_put_number(out, height);
    text_put(out, '"');
    text_put(out, extra);
    text_put(out, ">\n");
}

}  // namespace redtrace
