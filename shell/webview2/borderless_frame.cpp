// Windows only: the application window's borderless frame: hit-testing, DPI and work area.
#include "shell/webview2/borderless_frame.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <windowsx.h>

#include "platform/os_error.h"
#include "platform/win32/dwm.h"
#include "shell/resize_edge.h"
#include "shell/window_geometry.h"
#include "windows/resource_ids.h"

namespace korvane::shell::webview2 {
namespace {

constexpr wchar_t kWindowClass[] = L"KorvaneWindow";
constexpr COLORREF kPageBackground = RGB(0x05, 0x05, 0x05);  // #050505, the page's own

LRESULT hit_code(Edge edge) {
    switch (edge) {
        case Edge::NorthWest: return HTTOPLEFT;
        case Edge::North: return HTTOP;
        case Edge::NorthEast: return HTTOPRIGHT;
        case Edge::West: return HTLEFT;
        case Edge::East: return HTRIGHT;
        case Edge::SouthWest: return HTBOTTOMLEFT;
        case Edge::South: return HTBOTTOM;
        case Edge::SouthEast: return HTBOTTOMRIGHT;
    }
    return HTCLIENT;
}

PixelRect pixel_rect(const RECT& rect) { return PixelRect{rect.left, rect.top, rect.right, rect.bottom}; }

// The work area of a monitor: the monitor without its docked taskbar.
PixelRect work_area_of(HMONITOR monitor, MONITORINFO* info_out = nullptr) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
        info.rcMonitor = info.rcWork;
    }
    if (info_out != nullptr) *info_out = info;
    return pixel_rect(info.rcWork);
}

// ... of the monitor most of the window is on.
PixelRect work_area_of(HWND window) { return work_area_of(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)); }

// The edges of this monitor where an auto-hiding taskbar waits.
AutoHideEdges auto_hide_edges(const RECT& monitor) {
    const auto on_edge = [&monitor](UINT edge) {
        APPBARDATA bar{};
        bar.cbSize = sizeof bar;
        bar.uEdge = edge;
        bar.rc = monitor;
        return SHAppBarMessage(ABM_GETAUTOHIDEBAREX, &bar) != 0;
    };
    return AutoHideEdges{on_edge(ABE_LEFT), on_edge(ABE_TOP), on_edge(ABE_RIGHT), on_edge(ABE_BOTTOM)};
}

UINT dpi_of(HWND window) {
    const UINT dpi = window != nullptr ? GetDpiForWindow(window) : 0;
    return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
}

bool register_window_class(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(KORVANE_ICON));
    window_class.hIconSm = window_class.hIcon;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    window_class.hbrBackground = CreateSolidBrush(kPageBackground);
    window_class.lpszClassName = kWindowClass;
    return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Result<void, std::string> BorderlessFrame::create() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!register_window_class(instance, &BorderlessFrame::window_procedure)) {
        return korvane::fail("Korvane cannot create its window: " + platform::system_message_text(GetLastError()));
    }
    // The system picks the monitor; the window is then sized for its DPI, held to its work area
    // and centred there. The window procedure takes ownership of the handle on WM_NCCREATE.
    if (CreateWindowExW(0, kWindowClass, L"Korvane", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        kInitialWidth, kInitialHeight, nullptr, nullptr, instance, this) == nullptr) {
        return korvane::fail("Korvane cannot create its window: " + platform::system_message_text(GetLastError()));
    }
    const HWND window = handle();
    const PixelRect start = fit_to_work_area(work_area_of(window), static_cast<int>(dpi_of(window))).start;
    SetWindowPos(window, nullptr, start.left, start.top, start.width(), start.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // A sliver of frame kept by the compositor gives the borderless window its drop shadow.
    const MARGINS shadow{0, 0, 0, 1};
    platform::win32::dwm::DwmExtendFrameIntoClientArea(window, &shadow);
    return {};
}

void BorderlessFrame::show() {
    ShowWindow(handle(), SW_SHOWNORMAL);
    UpdateWindow(handle());
    SetForegroundWindow(handle());
}

int BorderlessFrame::scaled(int logical) const {
    return MulDiv(logical, static_cast<int>(dpi_of(handle())), USER_DEFAULT_SCREEN_DPI);
}

RECT BorderlessFrame::content_bounds() const {
    RECT bounds{};
    GetClientRect(handle(), &bounds);
    if (!IsZoomed(handle())) InflateRect(&bounds, -scaled(kResizeBorder), -scaled(kResizeBorder));
    return bounds;
}

LRESULT BorderlessFrame::hit_test(LPARAM lparam) const {
    if (IsZoomed(handle())) return HTCLIENT;
    POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
    ScreenToClient(handle(), &point);
    RECT client{};
    GetClientRect(handle(), &client);
    const auto edge = resize_edge(point.x, point.y, client.right, client.bottom, scaled(kResizeBorder));
    return edge ? hit_code(*edge) : HTCLIENT;
}

void BorderlessFrame::minimize() { ShowWindow(handle(), SW_MINIMIZE); }

void BorderlessFrame::toggle_maximize() { ShowWindow(handle(), IsZoomed(handle()) ? SW_RESTORE : SW_MAXIMIZE); }

void BorderlessFrame::hide() { ShowWindow(handle(), SW_HIDE); }

void BorderlessFrame::start_drag() {
    // The page asks after its own mousedown; with the button already up there is nothing to drag
    // (the system's move loop would otherwise start with no button held).
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if ((GetAsyncKeyState(primary) & 0x8000) == 0) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    ReleaseCapture();
    // Posted, not sent: the move loop must not run inside the web view's message callback.
    PostMessageW(handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

LRESULT CALLBACK BorderlessFrame::window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<BorderlessFrame*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_.reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<BorderlessFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The window is going whoever destroyed it: nothing is left to destroy.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_.release();
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle(message, wparam, lparam);
}

LRESULT BorderlessFrame::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    const HWND window = handle();
    switch (message) {
        case WM_NCCALCSIZE:
            if (wparam == TRUE) {
                // No frame: the client area is the whole window. A maximised window reaches past the
                // monitor by its frame's width, which must stay out of sight: its client area is the
                // work area, short of any auto-hiding taskbar's edge.
                if (IsZoomed(window)) {
                    RECT& rect = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0];
                    MONITORINFO monitor{};
                    const PixelRect work = work_area_of(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor);
                    const PixelRect client = maximised_client_area(work, auto_hide_edges(monitor.rcMonitor));
                    rect = RECT{client.left, client.top, client.right, client.bottom};
                }
                return 0;
            }
            break;
        case WM_NCHITTEST: return hit_test(lparam);
        case WM_GETMINMAXINFO: {
            // The design minimum, unless the monitor's work area is smaller.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            const PixelSize minimum = fit_to_work_area(work_area_of(window), static_cast<int>(dpi_of(window))).minimum;
            limits->ptMinTrackSize.x = minimum.width;
            limits->ptMinTrackSize.y = minimum.height;
            return 0;
        }
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            if (const auto handled = content_.on_message(message, wparam, lparam)) return *handled;
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace korvane::shell::webview2
