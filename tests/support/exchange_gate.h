#pragma once
// Holds a programmer model's reply at one exchange until Release: whatever a test (or a
// picture) does meanwhile happens while that road is known to stand in the middle, however fast
// or slow the machine. The model's thread waits inside onExchange.

#include <condition_variable>
#include <mutex>
#include <string>

#include "sim/programmer_model.h"

class CExchangeGate {
public:
    // Holds the reply to the `index`th (from 0) exchange named `exchange` of `model`.
    void Hold(CProgrammerModel& model, const std::string& exchange, int index)
    {
        model.onExchange = [this, exchange, index](const std::string& name, int at) {
            if (name != exchange || at != index)
                return;
            std::unique_lock<std::mutex> lock(m_lock);
            m_reached = true;
            m_changed.wait(lock, [this] { return m_released; });
        };
    }
    // Whether the road has come to the held exchange.
    bool Reached()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_reached;
    }
    // Lets the reply go, now or when the exchange comes.
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};
