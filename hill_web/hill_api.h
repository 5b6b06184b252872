// The JSON API of a hill server: hills, standings, history, warriors, challenges submitted and looked up.
#pragma once

#include <string>

#include "hill_web/hill_web_context.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib

namespace redtrace {

// Adds the routes under /api/ to `server`; the handlers use `context`, which outlives the server.
void hill_add_api_routes(httplib::Server& server, const hill_web_context& context);

// Answers `res` with `status` and {"status":STATUS,"message":MESSAGE}.
void hill_api_error(httplib::Response& res, int status, const std::string& message);

}  // namespace redtrace
