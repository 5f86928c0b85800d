#pragma once
// The status line as the protocol sees it. Texts may come from the press's worker thread; they
// are shown by the window's thread, in the order they were set.

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

#include "update/front_end.h"

class CQtStatusLine final : public CStatusWindow {
public:
    // `show` runs on `context`'s thread; when `context` goes, the line is gone (IsWindow false).
    CQtStatusLine(QObject* context, std::function<void(const QString&)> show);
    ~CQtStatusLine() override;

    bool IsWindow() const override;
    void SetWindowText(const std::string& text) override;

private:
    QObject* m_context;
    std::function<void(const QString&)> m_show;
    std::atomic<bool> m_alive{true};
    QMetaObject::Connection m_watch;
};
