/* The launcher of the standalone HTML export: a tiny Windows GUI program that carries a page
 * behind itself. The exported file is this program, a marker line and the page; started, it
 * writes the page into the temporary folder and lets the shell open it in the default browser.
 *
 * Only the kernel and the shell are used (no C runtime), so the program stays a few KB. Every
 * failure ends the process at once with its own exit status and without a message:
 *   2 own path   3 open own file   4 file size   5 memory   6 read   7 marker
 *   8 temporary folder   9 create page file   10 write page file
 */
#include <windows.h>
#include <shellapi.h>

#define PATH_CHARS 1024 /* room for 1,023 characters and the terminating zero */
#define MAX_TEMP_CHARS 899
#define MARKER_SIZE 26

/* The program's own bytes hold this marker too, so the page starts after the LAST one. */
static const char kMarker[MARKER_SIZE + 1] = "\nMFKNX-AUTONOMOUS-HTML-V1\n";
static const WCHAR kPrefix[] = L"KNX_Simulacja_";
static const WCHAR kSuffix[] = L".html";

/* Static, not on the stack: frames over a page would need the C runtime's stack probe. */
static WCHAR ownPath[PATH_CHARS];
static WCHAR pagePath[PATH_CHARS];

static int markerAt(const unsigned char *bytes) {
  for (int i = 0; i < MARKER_SIZE; ++i) {
    if (bytes[i] != (unsigned char)kMarker[i]) return 0;
  }
  return 1;
}

/* Appends `text` at `at`; returns the new length, or 0 when the path would be too long. */
static DWORD append(WCHAR *path, DWORD at, const WCHAR *text) {
  while (*text) {
    if (at >= PATH_CHARS - 1) return 0;
    path[at++] = *text++;
  }
  path[at] = 0;
  return at;
}

static UINT extractAndOpen(void) {
  const DWORD ownLength = GetModuleFileNameW(NULL, ownPath, PATH_CHARS);
  if (ownLength == 0 || ownLength >= PATH_CHARS) return 2;

  const HANDLE own = CreateFileW(ownPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
  if (own == INVALID_HANDLE_VALUE) return 3;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(own, &size) || size.QuadPart < 1 || size.QuadPart > 0x7FFFFFFF) return 4;
  const DWORD total = (DWORD)size.QuadPart;

  unsigned char *const bytes = VirtualAlloc(NULL, total, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!bytes) return 5;
  for (DWORD done = 0; done < total;) {
    DWORD got = 0;
    if (!ReadFile(own, bytes + done, total - done, &got, NULL) || got == 0) return 6;
    done += got;
  }
  CloseHandle(own);

  DWORD page = 0;
  if (total >= MARKER_SIZE) {
    for (DWORD at = total - MARKER_SIZE + 1; at-- > 0;) {
      if (markerAt(bytes + at)) {
        page = at + MARKER_SIZE;
        break;
      }
    }
  }
  if (page == 0 || page >= total) return 7;

  const DWORD tempLength = GetTempPathW(PATH_CHARS, pagePath);
  if (tempLength == 0 || tempLength > MAX_TEMP_CHARS) return 8;
  /* The process id keeps two simulations started at once apart. */
  WCHAR digits[11];
  int count = 0;
  for (DWORD id = GetCurrentProcessId(); count == 0 || id > 0; id /= 10) digits[count++] = (WCHAR)(L'0' + id % 10);
  WCHAR number[11];
  for (int i = 0; i < count; ++i) number[i] = digits[count - 1 - i];
  number[count] = 0;
  DWORD length = append(pagePath, tempLength, kPrefix);
  if (length) length = append(pagePath, length, number);
  if (length) length = append(pagePath, length, kSuffix);
  if (!length) return 8;

  const HANDLE out = CreateFileW(pagePath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
  if (out == INVALID_HANDLE_VALUE) return 9;
  for (DWORD done = page; done < total;) {
    DWORD put = 0;
    if (!WriteFile(out, bytes + done, total - done, &put, NULL) || put == 0) return 10;
    done += put;
  }
  CloseHandle(out);

  ShellExecuteW(NULL, L"open", pagePath, NULL, NULL, SW_SHOWNORMAL);
  return 0;
}

/* The entry point itself: there is no C runtime to call main. */
void launcherStart(void) {
  ExitProcess(extractAndOpen());
}
