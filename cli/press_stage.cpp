#include "cli/press_stage.h"

void CPressStage::NoteStage(EPressStage stage)
{
    switch (stage) {
    case EPressStage::kConnecting:
        m_connecting = true;
        break;
    case EPressStage::kBootloaderTransfer:
    case EPressStage::kSocketTransfer:
        m_upgrading = true;
        m_road = RoadOf(stage);
        break;
    }
}

void CPressStage::NoteQuestion(int answer)
{
    // The one question of a press is the socket road's, whatever the answer.
    m_asked = true;
    m_socketRoad = answer == kAnswerYes;
    m_road = ERoad::kSocket;
}

void CPressStage::NoteProgress(const SProgress& progress)
{
    m_inPhase = true;
    m_progress = progress;
    m_road = RoadOf(progress.phase);
}

std::string CPressStage::InterruptedWords(const std::string& how) const
{
    return "Stopped by " + how + " " + Where() + ": " + LeftWith();
}

std::string CPressStage::Where() const
{
    if (m_inPhase)
        return std::string(m_progress.done >= m_progress.total ? "after" : "during") + " the " +
               PhaseName(m_progress.phase);
    if (m_upgrading)
        return m_socketRoad ? "during the set-up of the chip in the ZIP socket"
                            : "at the start of the bootloader transfer";
    if (m_asked)
        return m_socketRoad ? "after the question about the ZIP socket"
                            : "at the question about the ZIP socket";
    if (m_connecting)
        return "while connecting";
    return "before the press began";
}

std::string CPressStage::LeftWith() const
{
    // A bootloader that has begun its transfer stays in it until it has new firmware, and
    // answers the next press as a bootloader: that press goes straight to the transfer.
    if (m_upgrading && !m_socketRoad)
        return "the programmer waits in its bootloader; run korvel-update again to finish.";
    // The socket road programs the chip in the socket, never the programmer's own memory.
    if (m_upgrading)
        return "the chip in the ZIP socket is not finished and the programmer itself is unchanged; "
               "run korvel-update again to program the chip from the start.";
    if (m_asked && !m_socketRoad)
        return "nothing was started and nothing on the programmer changed; run korvel-update again "
               "when the blank chip is in the ZIP socket.";
    return "nothing was written to the programmer; run korvel-update again.";
}
