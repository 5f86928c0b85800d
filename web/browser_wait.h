#pragma once
// Waiting without blocking the page. The module's C++ runs on the page's own thread, so a wait
// hands the thread back to the browser (to paint, to take input for a box, to deliver serial
// bytes) and the C++ carries on where it stopped when the wait is over (Asyncify).

// Returns after `milliseconds` of real time.
void WaitMs(double milliseconds);
// Lets the browser run whatever it has queued (painting included), then returns.
void YieldToBrowser();
// Monotonic milliseconds (the page's performance clock).
double BrowserNowMs();
