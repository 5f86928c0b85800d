// Both port selection dialogs' direct reach into a port, with the Windows serial calls: open
// exclusively, put the fixed line state into the port's DCB, close.

#include "serial/port_signals.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "serial/com_port.h"
#include "serial/port_list.h"
#include "serial/win32/port_claim.h"

namespace {

// The fixed line state: 19200 8N1, no parity check, output waiting for CTS, DTR and RTS on.
// Every other field keeps what the port had.
void PutFixedState(DCB* dcb)
{
    dcb->DCBlength = sizeof(DCB);
    dcb->BaudRate = CBR_19200;
    dcb->ByteSize = 8;
    dcb->Parity = NOPARITY;
    dcb->StopBits = ONESTOPBIT;
    dcb->fBinary = 1;
    dcb->fParity = 0;
    dcb->fOutxCtsFlow = 1;
    dcb->fDtrControl = DTR_CONTROL_ENABLE;
    dcb->fRtsControl = RTS_CONTROL_ENABLE;
}

SLineState ReadLineState(HANDLE port, const std::string& device)
{
    SLineState state;
    state.device = device;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(port, &dcb)) {
        state.baudRate = static_cast<int>(dcb.BaudRate);
        state.dataBits = dcb.ByteSize;
        state.parity = dcb.Parity == EVENPARITY ? 'E' : dcb.Parity == ODDPARITY ? 'O' : 'N';
        state.stopBits = dcb.StopBits == TWOSTOPBITS ? 2 : 1;
        state.waitsForCts = dcb.fOutxCtsFlow != 0;
        state.dtr = dcb.fDtrControl != DTR_CONTROL_DISABLE;
        state.rts = dcb.fRtsControl != RTS_CONTROL_DISABLE;
    }
    DWORD lines = 0;
    if (GetCommModemStatus(port, &lines)) {
        state.modemSignalsKnown = true;
        state.cts = (lines & MS_CTS_ON) != 0;
        state.dsr = (lines & MS_DSR_ON) != 0;
        state.dcd = (lines & MS_RLSD_ON) != 0;
        state.ri = (lines & MS_RING_ON) != 0;
    }
    return state;
}

}   // namespace

bool CPortSignals::ApplyFixedState(const std::string& portName,
                                   const std::function<void(const SLineState&)>& whileHeld,
                                   SOpenFailure* failure) const
{
    const std::string device = DevicePath(portName);
    const auto fail = [&](DWORD error) {
        if (failure != nullptr) {
            *failure = OpenFailureFor(static_cast<int>(error), device);
        }
        return false;
    };
    const HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        return fail(GetLastError());   // absent or held by another program: left alone
    }
    // Held by another program of ours (Wine lets a second open through): refused as CComPort
    // refuses it.
    const CPortClaim claim(device);
    if (claim.Busy()) {
        CloseHandle(port);
        return fail(ERROR_ACCESS_DENIED);
    }
    fail(ERROR_SUCCESS);
    // Neither outcome is examined: a port that refuses is closed again all the same.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    PutFixedState(&dcb);
    SetCommState(port, &dcb);
    if (whileHeld) {
        whileHeld(ReadLineState(port, device));
    }
    CloseHandle(port);
    return true;
}
