#pragma once
// The main window as the protocol's front end while a press runs on its worker thread: boxes
// and progress are handed to the window's thread, which shows them in the order the procedure
// raises them, and the worker waits for each box's answer.

#include "shell/win32/windows_api.h"

#include <string>

#include "update/front_end.h"

// The messages the worker sends the window. Each is answered on the window's thread.
inline constexpr UINT kMessageShowBox = WM_APP + 1;        // wParam style, lParam const std::string*
inline constexpr UINT kMessageShowProgress = WM_APP + 2;   // lParam const SProgress*
inline constexpr UINT kMessagePressEnded = WM_APP + 3;     // posted once the press has returned
inline constexpr UINT kMessageShowStatus = WM_APP + 4;     // lParam const std::string*

class CWindowFrontEnd final : public CFrontEnd {
public:
    // `window` is the main window; its thread is the one that builds this object.
    explicit CWindowFrontEnd(HWND window);

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportProgress(const SProgress& progress) override;

private:
    bool OnWindowThread() const { return GetCurrentThreadId() == m_windowThread; }

    HWND m_window;
    DWORD m_windowThread;
};

// The status line control 1009; any thread may write on it. Texts go through the main window
// `window`, which keeps what the press showed, on its own thread and in the order they came.
class CWindowStatusLine final : public CStatusWindow {
public:
    CWindowStatusLine(HWND window, HWND control) : m_window(window), m_control(control) {}
    bool IsWindow() const override { return ::IsWindow(m_control) != FALSE; }
    void SetWindowText(const std::string& text) override {
        SendMessageA(m_window, kMessageShowStatus, 0, reinterpret_cast<LPARAM>(&text));
    }

private:
    HWND m_window;
    HWND m_control;
};
