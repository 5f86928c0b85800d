/*
 * Runs the update procedure against a simulated programmer and collects its texts and boxes as
 * events. The object is front end and status line at once, and its port shares the model and the
 * clock, so pauses advance virtual time instead of blocking the test.
 */
#include "tests/support/sim_press.h"

#include "image/firmware_image.h"
#include "update/update_procedure.h"

// The port takes the model and the clock, so both must stay declared before it.
CSimPress::CSimPress(SSimConfig config)
    : model(std::move(config)), port(model, clock), m_previous(InstallFrontEnd(this))
{}

CSimPress::~CSimPress()
{
    InstallFrontEnd(m_previous);
}

bool CSimPress::Press()
{
    UsableImage();
    port.Open("sim");
    return RunUpdateOn(
        port, [this](bool drop) { return port.DropDtr(drop); }, this);
}

std::vector<std::string> CSimPress::Boxes() const
{
    std::vector<std::string> boxes;
    for (const auto& e : events)
        if (e.rfind("box", 0) == 0)
            boxes.push_back(e);
    return boxes;
}

std::vector<std::string> CSimPress::Statuses() const
{
    std::vector<std::string> texts;
    for (const auto& e : events)
        if (e.rfind("status:", 0) == 0)
            texts.push_back(e.substr(7));
    return texts;
}

std::string CSimPress::LastStatus() const
{
    const auto texts = Statuses();
    return texts.empty() ? std::string() : texts.back();
}

int CSimPress::MessageBox(const std::string& text, unsigned style)
{
    events.push_back("box" + std::to_string(style) + ":" + text);
    // Unlike a queue of answers, `yesNoAnswer` serves each question until the test changes it.
    return (style & 0x0F) == kBoxYesNo ? yesNoAnswer : kAnswerOk;
}

void CSimPress::Sleep(unsigned milliseconds)
{
    clock.Advance(milliseconds);
}

void CSimPress::SetWindowText(const std::string& text)
{
    events.push_back("status:" + text);
}
