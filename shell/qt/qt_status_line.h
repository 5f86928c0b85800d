#pragma once
// The status line as the press sees it on its worker thread. Texts leave through `send`, which
// queues them for the window; once the window has gone (`gone` set) the line is gone too:
// IsWindow answers false and texts are dropped.

#include <QString>
#include <atomic>
#include <functional>

#include "update/front_end.h"

class CQtStatusLine final : public CStatusWindow {
public:
    CQtStatusLine(const std::atomic<bool>& gone, std::function<void(const QString&)> send);

    bool IsWindow() const override;
    void SetWindowText(const std::string& text) override;

private:
    const std::atomic<bool>& m_gone;
    std::function<void(const QString&)> m_send;
};
