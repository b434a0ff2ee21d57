// The page is assembled into the executable's read-only data with .incbin, so the served bytes
// are exactly the built file and no generated source has to be compiled. KNXLAB_PAGE_HTML_PATH
// is set by the build.
#include "page/embedded_page.h"

#ifndef KNXLAB_PAGE_HTML_PATH
#error "KNXLAB_PAGE_HTML_PATH must name the built index.html"
#endif

#if defined(_WIN32)
#define KNXLAB_RODATA_SECTION ".section .rdata,\"dr\"\n"
#define KNXLAB_BACK_TO_CODE ".text\n"
#else
#define KNXLAB_RODATA_SECTION ".section .rodata\n"
#define KNXLAB_BACK_TO_CODE ".previous\n"
#endif

__asm__(KNXLAB_RODATA_SECTION
        ".balign 16\n"
        ".globl knxlab_page_begin\n"
        "knxlab_page_begin:\n"
        ".incbin \"" KNXLAB_PAGE_HTML_PATH "\"\n"
        ".globl knxlab_page_end\n"
        "knxlab_page_end:\n"
        ".byte 0\n" KNXLAB_BACK_TO_CODE);

extern "C" const char knxlab_page_begin[];
extern "C" const char knxlab_page_end[];

namespace host {
std::string_view embeddedPage() {
  return std::string_view(knxlab_page_begin, std::size_t(knxlab_page_end - knxlab_page_begin));
}
}  // namespace host
