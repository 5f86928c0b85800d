/*
 * Passes message boxes and progress from a worker thread to the window's thread, holding the
 * worker until each has been handled.
 */
#include "shell/win32/window_front_end.h"

#include <chrono>
#include <thread>

#include "shell/win32/app_message_box.h"

// The constructing thread is taken for the window's, so build this there.
CWindowFrontEnd::CWindowFrontEnd(HWND window)
    : m_window(window), m_windowThread(GetCurrentThreadId()) {}

int CWindowFrontEnd::MessageBox(const std::string& text, unsigned style) {
    if (OnWindowThread()) {
        return ShowMessageBox(m_window, text, style);
    }
    // Sent, not posted: the worker waits for the answer, and texts and boxes keep their order.
    return static_cast<int>(SendMessageA(m_window, kMessageShowBox, style,
                                         reinterpret_cast<LPARAM>(&text)));
}

void CWindowFrontEnd::Sleep(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CWindowFrontEnd::ReportProgress(const SProgress& progress) {
    // Sent, so `progress` stays alive until the window has handled it.
    SendMessageA(m_window, kMessageShowProgress, 0, reinterpret_cast<LPARAM>(&progress));
}
