#pragma once
// Both port selection dialogs' reach into a serial port: it opens the chosen port for a
// moment, through the same door as CComPort (the same refusals, the same exclusive claim),
// puts the fixed line state on it (19200 8N1, output waiting for CTS, DTR and RTS on) and
// closes it again. Plain C++ and the platform's serial calls, no toolkit.

#include <functional>
#include <string>
#include <vector>

#include "serial/open_failure.h"
#include "serial/port_list.h"

// What a held port reports about itself, for the "Status ..." window.
struct SLineState {
    std::string device;   // the device path the name stands for
    int baudRate = 0;     // 0 when the speed is not one the platform names
    int dataBits = 8;
    char parity = 'N';   // 'N', 'E', 'O'
    int stopBits = 1;
    bool waitsForCts = false;         // output held while CTS is off
    bool modemSignalsKnown = false;   // false where the device has no modem signals (a pty)
    bool dtr = false, rts = false, cts = false, dsr = false, dcd = false, ri = false;
};

class CPortSignals {
public:
    virtual ~CPortSignals() = default;

    // The device a list entry stands for ("COM3" is /dev/ttyS2); the same rule the update
    // uses to open its port.
    virtual std::string DevicePath(const std::string& portName) const;
    // The ports of this machine, as ListSerialPorts gives them.
    virtual std::vector<SPortEntry> Ports() const { return ListSerialPorts(); }

    // Opens the port exclusively, writes the fixed line state and, while the port is still
    // held, hands what it reads back to `whileHeld`; then closes it. A port that cannot be
    // opened (absent, in use, not a terminal, refused as this machine's console or the
    // program's own terminal) is left alone, nothing written: false, with `*failure` (when
    // given) saying why, for the dialog to say it.
    bool ApplyFixedState(const std::string& portName,
                         const std::function<void(const SLineState&)>& whileHeld = {},
                         SOpenFailure* failure = nullptr) const;
};
