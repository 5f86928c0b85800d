/*
 * Sends the protocol's process-wide front-end calls to the press that runs on the calling thread,
 * looked up afresh on each call. The router has no fields of its own, so one static object serves
 * every window. A count under a mutex installs it with the first CQtFrontEnd and puts the earlier
 * front end back with the last.
 */
#include "shell/qt/qt_front_end.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "shell/qt/press_worker.h"

namespace {

class CPressRouter final : public CFrontEnd {
public:
    int MessageBox(const std::string& text, unsigned style) override
    {
        CPressWorker* press = CPressWorker::OnThisThread();
        return press != nullptr ? press->AskBox(text, style) : UnansweredBoxAnswer(style);
    }

    void Sleep(unsigned milliseconds) override
    {
        if (CPressWorker* press = CPressWorker::OnThisThread()) {
            press->Pause(milliseconds);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    void ReportProgress(const SProgress& progress) override
    {
        if (CPressWorker* press = CPressWorker::OnThisThread()) {
            press->ShowProgress(progress);
        }
    }

    void ReportOtherOpeners(const std::string& device,
                            const std::vector<SDeviceOpener>& openers) override
    {
        if (CPressWorker* press = CPressWorker::OnThisThread()) {
            press->ShowOtherOpeners(device, openers);
        }
    }
};

CPressRouter g_router;
std::mutex g_usersMutex;
int g_users = 0;                  // guarded by g_usersMutex
CFrontEnd* g_previous = nullptr;  // what the first user replaced; guarded by g_usersMutex

}  // namespace

CQtFrontEnd::CQtFrontEnd()
{
    const std::lock_guard lock(g_usersMutex);
    // The count is tested before it grows, so only the step from 0 to 1 saves the earlier front
    // end; saving again for a second window would record the router as its own predecessor.
    if (g_users++ == 0) {
        g_previous = InstallFrontEnd(&g_router);
    }
}

CQtFrontEnd::~CQtFrontEnd()
{
    const std::lock_guard lock(g_usersMutex);
    if (--g_users == 0) {
        InstallFrontEnd(g_previous);
    }
}
