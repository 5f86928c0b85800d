#pragma once
// Windows serial drivers refuse a second open of a port; Wine does not, so two programs could
// write to one programmer at once and interleave their frames. Whoever opens a port for
// exclusive use therefore also holds a named object for its device in this session, for as
// long as it keeps the port: an open that finds the object already there is refused, as
// Windows refuses a busy port. The object goes when its holder lets go, or dies.

#include <string>

class CPortClaim {
public:
    // Tries to claim `device` ("COM7" and "\\.\com7" are one device).
    explicit CPortClaim(const std::string& device);
    ~CPortClaim();
    CPortClaim(const CPortClaim&) = delete;
    CPortClaim& operator=(const CPortClaim&) = delete;

    // Another holder has the device. (Where no named object can be made at all, nothing is
    // busy: the driver's own refusal is then all there is.)
    bool Busy() const { return m_busy; }

private:
    void* m_object = nullptr;
    bool m_busy = false;
};
