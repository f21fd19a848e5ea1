// Holds a file open with no sharing, as another program may hold an installed file: nothing else
// can open, rename or delete it until this program ends.
//
//   file_holder <file> <ready-file> <release-file>
//
// Opens <file> (share mode 0), then creates <ready-file>, then waits until <release-file> exists
// (at most two minutes, so a test that stops early leaves nothing running). Exit 1 when <file>
// cannot be opened, 0 once released.
#include <windows.h>

#include <cstdio>

namespace {

bool file_exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: file_holder <file> <ready-file> <release-file>\n", stderr);
        return 2;
    }
    HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "file_holder: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    for (int waited_ms = 0; waited_ms < 120000 && !file_exists(argv[3]); waited_ms += 50) Sleep(50);
    CloseHandle(held);
    return 0;
}
