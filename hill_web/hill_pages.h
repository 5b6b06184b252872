// The HTML pages of a hill server: the one place where their routes are added.
#pragma once

#include "hill_web/hill_web_context.h"

namespace httplib {
class Server;
}

namespace redtrace {

// Adds the routes of the pages (/, /hills/..., /challenges/...) to `server`; the handlers use
// `context`, which outlives the server.
void hill_add_page_routes(httplib::Server& server, const hill_web_context& context);

}  // namespace redtrace
