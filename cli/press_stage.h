#pragma once
// Where a press stands, followed from what the procedure reports (its stages, the answer to the
// socket road's question, progress), so that a press the user stops ends on one line saying what
// was interrupted, what the programmer is left with and what to do.

#include <string>

#include "update/front_end.h"

class CPressStage {
public:
    void NoteStage(EPressStage stage);
    void NoteQuestion(int answer);
    void NoteProgress(const SProgress& progress);

    // "Stopped by Ctrl-C during the program memory write: the programmer waits in its
    // bootloader; run korvel-update again to finish." `how` names the stop request.
    std::string InterruptedWords(const std::string& how) const;
    // The road the press has taken so far, kNone before either showed.
    ERoad Road() const { return m_road; }

private:
    std::string Where() const;
    std::string LeftWith() const;

    bool m_connecting = false;   // the press has begun
    bool m_asked = false;        // the socket road's question came
    bool m_socketRoad = false;   // ... and was answered Yes
    bool m_upgrading = false;    // a road's transfer has begun
    bool m_inPhase = false;      // a progress report came
    SProgress m_progress{};
    ERoad m_road = ERoad::kNone;
};
