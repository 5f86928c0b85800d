/*
 * Runs the updater with itself as front end, installed from construction to destruction, and logs
 * boxes and status texts in one ordered list.
 */
#include "tests/reliability/pty_press.h"

#include <thread>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/support/sim_press.h"

CPtyPress::CPtyPress(bool realPauses) : m_realPauses(realPauses), m_previous(InstallFrontEnd(this))
{}

CPtyPress::~CPtyPress()
{
    // Overlapping objects must be destroyed newest first to restore the right front end.
    InstallFrontEnd(m_previous);
}

SPressOutcome CPtyPress::Press(const std::string& port)
{
    UsableImage();
    // Started after UsableImage, which keeps its cost out of elapsed.
    const auto started = std::chrono::steady_clock::now();
    const SPressOutcome outcome = RunUpdate(port, this);
    elapsed = std::chrono::steady_clock::now() - started;
    return outcome;
}

int CPtyPress::MessageBox(const std::string& text, unsigned style)
{
    events.push_back("box" + std::to_string(style) + ":" + text);
    // Only the low four bits count: style 16 masks to 0 and gets OK.
    return (style & 0x0F) == kBoxYesNo ? kAnswerYes : kAnswerOk;
}

void CPtyPress::Sleep(unsigned milliseconds)
{
    if (m_realPauses)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CPtyPress::SetWindowText(const std::string& text)
{
    events.push_back("status:" + text);
}
