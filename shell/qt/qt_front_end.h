#pragma once
// The Qt windows' side of the protocol's seam. The seam is one per process, but every window
// runs presses of its own: each call goes to the press running on the calling thread
// (CPressWorker), which asks its window through queued signals. Pauses sleep on that thread.
// Calls from any other thread have no window to ask: boxes get the answer a closed box gives.

#include "update/front_end.h"

// While any CQtFrontEnd lives, the process's front end is the Qt windows' one; each window
// holds one, and windows may come and go in any order.
class CQtFrontEnd final {
public:
    CQtFrontEnd();
    ~CQtFrontEnd();

    CQtFrontEnd(const CQtFrontEnd&) = delete;
    CQtFrontEnd& operator=(const CQtFrontEnd&) = delete;
};
