#pragma once
// A port layer that lets a user stop a press cleanly. Once `stop` is set it refuses (-1,
// without touching the line) every transfer but one: the reply to a request that was already
// written is still read, so the programmer is left between two exchanges, never inside one,
// and no frame goes out half; a reply that the stop cut short is refused too. The procedure above
// sees a failed transfer and ends as it does for any other; whoever set `stop` knows better and
// words it.

#include <atomic>

#include "serial/port_layer.h"

class CStoppablePort final : public CPortLayer {
public:
    CStoppablePort(CSerialPort& inner, const std::atomic<bool>& stop)
        : CPortLayer(inner), m_stop(stop)
    {}

    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;

    // True once a transfer was refused: the stop has cut the press short.
    bool Refused() const { return m_refused; }

private:
    const std::atomic<bool>& m_stop;
    bool m_replyDue = false;   // a request went out and its reply has not been read yet
    bool m_refused = false;
};
