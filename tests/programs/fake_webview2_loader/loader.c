/* A stand-in WebView2Loader.dll: the loader's two entry points, and an import of
   korvane_loader_dependency.dll, which must be found for this DLL to load at all. */
#include <windows.h>

__declspec(dllimport) int korvane_loader_dependency_answer(void);

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(PCWSTR browser_folder,
                                                                                      PCWSTR user_data_folder,
                                                                                      void* options, void* handler) {
    (void)browser_folder;
    (void)user_data_folder;
    (void)options;
    (void)handler;
    return korvane_loader_dependency_answer() == 42 ? E_NOTIMPL : E_FAIL;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder,
                                                                                          LPWSTR* version) {
    (void)browser_folder;
    *version = NULL;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}
