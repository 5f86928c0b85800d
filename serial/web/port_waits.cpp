#include "serial/port_waits.h"

// The page's port waits on the browser's promises, which no stop can cut from here: the flag
// alone ends the press at its next exchange.
void PreparePortWaits() {}
void CutPortWaits() {}
void LiftPortWaitsCut() {}
