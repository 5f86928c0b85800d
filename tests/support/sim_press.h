#pragma once
// A whole press against the programmer model over the in-memory port, in virtual time: the
// texts and boxes in the order they came, how long the press would have taken on a real line,
// and the model afterwards for comparing memories.

#include <string>
#include <vector>

#include "image/firmware_image.h"
#include "sim/memory_port.h"
#include "sim/programmer_model.h"
#include "sim/virtual_clock.h"
#include "update/front_end.h"

class CSimPress final : public CFrontEnd, public CStatusWindow {
public:
    explicit CSimPress(SSimConfig config);
    ~CSimPress() override;

    // One press of the update button; true when a road completed.
    bool Press();

    CProgrammerModel model;
    CVirtualClock clock;
    CMemoryPort port;
    int yesNoAnswer = kAnswerYes;
    // "status:..." and "box<style>:..." in order.
    std::vector<std::string> events;
    std::vector<std::string> Boxes() const;
    std::vector<std::string> Statuses() const;
    std::string LastStatus() const;

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

private:
    CFrontEnd* m_previous;
};
