#pragma once
// CDeviceLink: every exchange with the programmer goes through here. It joins a serial port
// (used, not owned: the port must outlive the link) and the status line, and carries the
// protocol operations of the update procedure and of both roads as its members. Each road
// step lives in its own source file under update/, bootloader/ or socket_road/.

#include <cstdint>
#include <string>

#include "serial/serial_port.h"
#include "update/front_end.h"

class CDeviceLink {
public:
    CDeviceLink(CSerialPort* port, CStatusWindow* statusWindow);
    virtual ~CDeviceLink();

    CDeviceLink(const CDeviceLink&) = delete;
    CDeviceLink& operator=(const CDeviceLink&) = delete;

    // Writes the request, then reads the reply (the reply comes first in the arguments although
    // the request is sent first). False only when there is no port or the port failed a write
    // or read; a short reply is no failure, and the bytes that did not come keep what the caller
    // pre-set in the reply cell. Either buffer may be null (or its length 0) to skip that half.
    // `received`, when given, gets how many reply bytes came (0 when the read failed).
    bool Transact(std::uint8_t* reply, std::int32_t replyLength, const std::uint8_t* request,
                  std::int32_t requestLength, std::int32_t* received = nullptr);
    // One command byte whose echo is required: "Communication error e1" when the exchange
    // failed, "Communication error e2" when the echo differs (silence included).
    bool SendCommand(std::uint8_t command);
    // Sets the status line's text while that control exists; otherwise drops it.
    void ShowStatus(const std::string& text);

    // ---- Update procedure (update/queries.cpp)
    // 0xED bootloader running, 0xEE firmware running, 0xEF no further updates, 0 anything else.
    bool QueryState(std::int32_t* state);
    // Firmware version from "SV\r" / "DV\r": the low four bits of the first three reply bytes
    // as decimal digits. Stored only when the exchange went through and `version` is given.
    bool QuerySV(std::uint32_t* version);
    bool QueryDV(std::uint32_t* version);

    // ---- Bootloader road (bootloader/)
    bool EnterBootloader(bool challenge);
    bool BootloaderUpgrade();
    std::uint8_t QueryBootloaderVersion();
    bool WriteFlashBlocks();
    bool VerifyFlashBlocks();
    bool WriteEepromBlocks();
    bool VerifyEepromBlocks();
    bool FinishTransfer();

    // ---- Socket road (socket_road/)
    bool SocketUpgrade();
    bool WriteProgramMemory();
    bool VerifyProgramMemory();
    bool WriteDataEeprom();
    bool VerifyDataEeprom();
    bool WriteEightBytes();
    bool ReadNineBytes();
    bool WriteRegister(const std::uint8_t value[2], std::uint8_t selector);
    bool WriteConfiguration();

    CSerialPort* Port() const { return m_port; }

private:
    bool QueryVersion(const char request[3], std::uint32_t* version);

    // ---- Bootloader road helpers (bootloader/)
    bool EnterWithChallenge();
    // One write or verify phase: `blocks` blocks of 64 bytes from byte address `firstAddress`
    // on, each block's data at image offset `imageBase` + its address.
    struct SBlockRun {
        std::uint8_t command;
        std::uint32_t firstAddress;
        std::uint32_t imageBase;
        std::int32_t blocks;
        EPhase phase;
        const char* failedText;   // the exchange failed
        const char* differText;   // verify only: the data read back differ
    };
    // Both write phases: one 69-byte frame per block, its one-byte answer read, not judged;
    // only a run of answers that never came ends the phase, as a failed exchange does.
    bool WriteBlocks(const SBlockRun& run);
    // Both verify phases: one request per block, its reply compared with the image.
    bool VerifyBlocks(const SBlockRun& run);

    // ---- Socket road helpers (socket_road/)
    // A stretch of the image that a memory phase moves: `units` pieces of `unitBytes` bytes
    // from image offset `firstOffset` on, each piece on the wire in swapped pair order.
    struct SSocketArea {
        std::uint32_t firstOffset;
        std::uint32_t unitBytes;
        std::int32_t units;
    };
    // Where the shared records put the program area.
    static SSocketArea ProgramArea();
    // Both write phases: the command, then per piece its bytes out and as many back (not
    // judged), then the closing byte.
    bool WriteSocketArea(std::uint8_t command, const SSocketArea& area, EPhase phase,
                         const char* pieceFailedText, const char* closingFailedText);
    // Both verify phases: the command, then per piece the programmer's bytes compared with
    // the image, then the closing byte.
    bool VerifySocketArea(std::uint8_t command, const SSocketArea& area, EPhase phase,
                          const char* pieceFailedText, const char* closingFailedText);
    // The byte a memory phase ends with, whatever it holds; only a failed read counts.
    bool ReadClosingByte(const char* failedText);
    // Writes `length` bytes (at most 8) and reads `length` + 1: the first `length` must repeat
    // the request, the last is not judged.
    bool SendEchoed(const std::uint8_t* request, std::uint32_t length, const char* failedText,
                    const char* differsText);

    CSerialPort* m_port;
    CStatusWindow* m_statusWindow;
};
