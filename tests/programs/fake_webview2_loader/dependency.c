/* The DLL that the stand-in loader imports. */
#include <windows.h>

__declspec(dllexport) int korvane_loader_dependency_answer(void) { return 42; }
