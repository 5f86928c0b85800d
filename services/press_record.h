#pragma once
// What one press showed, kept so that a front end can say, once the press has ended, what went
// wrong and what to do: the windows' detail line, korvel-update's summary line.

#include <string>

#include "update/update_procedure.h"

// What a press refused because another press of this program was running says.
inline constexpr const char* kAnotherPressRunning =
    "Another update is running in this program: nothing was sent to this port. Wait until it has "
    "ended, then press again.";

class CPressRecord {
public:
    // A new press: nothing of the last one counts any more.
    void Start();
    // Every status text and every box of the press, in the order the press raised them.
    void NoteStatus(const std::string& text);
    void NoteBox(const std::string& text, unsigned style, int answer);

    // One line on the press that has just ended: the open failure's reason and fix, or what the
    // failed step means and what to do, and who else had the port open; when the press
    // completed, the words of the road's closing box (what to do next), or "" when it had none.
    std::string Detail(const std::string& portName, const SPressOutcome& outcome) const;

    // The press's last status text, its first error box (the lettered box where the road broke)
    // and its last plain box (a road's closing instruction); "" for what it did not show.
    const std::string& LastStatus() const { return m_lastStatus; }
    const std::string& FirstError() const { return m_firstError; }
    const std::string& LastNotice() const { return m_lastNotice; }

private:
    // What the failed road's texts mean and what to do; "" when they mean nothing known.
    // `transferFailure`: the system's words for the read or write that broke the road, if any.
    std::string RoadDetail(const std::string& transferFailure) const;

    std::string m_lastStatus;
    std::string m_firstError;   // the first error box: the exchange where the road broke
    std::string m_lastNotice;   // the last plain box: a road's closing instruction
    bool m_declined = false;    // No to the socket road's question
};
