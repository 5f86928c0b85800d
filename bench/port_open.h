#pragma once
// What opening a port costs beside the open itself: the console and terminal checks read the
// stat record of every process this user may see (twice: before the open and by what was
// opened), and the other-openers search, once a press, every descriptor of them.

#include <string>

struct SPortOpenRun {
    bool ok = false;
    std::string failure;
    int processes = 0;        // visible now
    int descriptors = 0;      // theirs, where this user may look
    double openCloseMs = 0;   // CComPort on a pty, open and close, per round
    double openersMs = 0;     // FindOtherOpeners on it, per round
};

// One run of `rounds` opens and searches on a pty of the bench's own.
SPortOpenRun MeasurePortOpen(int rounds);
