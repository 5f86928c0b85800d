#include "web/browser_wait.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_ASYNC_JS(void, AwaitTimer, (double milliseconds), {
    await new Promise((resolve) => setTimeout(resolve, milliseconds));
});

// A message to ourselves is a task of its own, so the browser may paint before it runs, and,
// unlike a zero timer, it is not held back to 4 ms when asked for many times in a row.
EM_ASYNC_JS(void, AwaitNextTask, (), {
    await new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
        channel.port2.postMessage(0);
    });
});
// clang-format on

}   // namespace

void WaitMs(double milliseconds)
{
    AwaitTimer(milliseconds > 0 ? milliseconds : 0);
}

void YieldToBrowser()
{
    AwaitNextTask();
}

double BrowserNowMs()
{
    return emscripten_get_now();
}
