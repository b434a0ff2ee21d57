// Only the page this host serves may use it. Any web site open in the user's browser could
// otherwise send requests to the loopback port (cross-site requests) or reach it under its own
// name (DNS rebinding) and read the page's quit token or drive the gateway.
#pragma once

#include "http/http_message.h"

namespace host::http {

// True when the request's Host names the loopback address with `port` (127.0.0.1 or localhost)
// and its Origin, when it carries one, is the page's own origin on that host and port.
bool isFromOwnPage(const Request& request, unsigned short port);

}  // namespace host::http
