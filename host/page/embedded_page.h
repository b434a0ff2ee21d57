// The built page (one self-contained index.html) carried inside the executable.
#pragma once

#include <string_view>

namespace host {
// The exact bytes of the page as the page build wrote them.
std::string_view embeddedPage();
}  // namespace host
