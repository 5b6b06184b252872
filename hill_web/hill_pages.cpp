// The HTML pages of a hill server.
#include "hill_web/hill_pages.h"

#include <httplib.h>

namespace redtrace {

void hill_add_page_routes(httplib::Server& server, const hill_web_context& context)
{
    // No pages yet: every path outside the API is answered 404 by the server.
    static_cast<void>(server);
    static_cast<void>(context);
}

}  // namespace redtrace
