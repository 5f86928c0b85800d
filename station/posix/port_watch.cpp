#include "station/port_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "file_descriptor/file_descriptor.h"

namespace {

constexpr std::uint32_t kPortEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF;

}   // namespace

struct CPortWatch::SPlatform {
    CFileDescriptor inotify;
    CFileDescriptor wakeRead, wakeWrite;   // ends the watch's thread
    std::string devRoot;
    std::thread thread;

    // The folders of adapters come and go with the first adapter and the last (udev makes
    // serial/by-id for the first); watching an existing folder again is harmless.
    void WatchFolders()
    {
        for (const std::string& folder : {devRoot, devRoot + "/serial", devRoot + "/serial/by-id"})
            ::inotify_add_watch(inotify.Get(), folder.c_str(), kPortEvents);
    }
};

CPortWatch::CPortWatch() : m_platform(std::make_unique<SPlatform>()) {}

CPortWatch::~CPortWatch()
{
    if (m_platform->thread.joinable()) {
        const char wake = 0;
        [[maybe_unused]] const ssize_t written = ::write(m_platform->wakeWrite.Get(), &wake, 1);
        m_platform->thread.join();
    }
}

bool CPortWatch::Start(const std::string& devRoot, std::function<void()> changed,
                       std::string* error)
{
    SPlatform& p = *m_platform;
    p.devRoot = devRoot;
    p.inotify = CFileDescriptor(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    int wake[2];
    if (p.inotify.Get() < 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    p.wakeRead = CFileDescriptor(wake[0]);
    p.wakeWrite = CFileDescriptor(wake[1]);
    if (::inotify_add_watch(p.inotify.Get(), devRoot.c_str(), kPortEvents) < 0) {
        *error = devRoot + ": " + std::strerror(errno);
        return false;
    }
    p.WatchFolders();
    p.thread = std::thread([&p, changed = std::move(changed)] {
        for (;;) {
            pollfd fds[] = {{p.inotify.Get(), POLLIN, 0}, {p.wakeRead.Get(), POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if (fds[0].revents == 0)
                continue;
            alignas(inotify_event) char events[4096];
            while (::read(p.inotify.Get(), events, sizeof events) > 0) {
            }
            p.WatchFolders();
            changed();
        }
    });
    return true;
}

std::string StationDevRoot()
{
    const char* root = std::getenv("KORVEL_DEV_ROOT");
    return root && *root ? root : "/dev";
}
