#pragma once
// A road's process that dies (killed from outside, or by the station as hung) cannot put its
// port back: on Linux the port keeps its exclusive flag while another opener (the adapter's
// driver, a simulator) holds the line, and the next press of an ordinary user is refused as in
// use with no holder to name. The station, which outlives the road, puts it back instead.

#include <string>

// Once the road's process on `port` is gone: puts back `settings` (what the road handed over at
// its start, in hex; "" when it handed nothing) and clears the exclusive flag. The words for what
// it did ("" when the platform frees a dead process's port itself, as Windows does); false with
// the reason in `error` when it could not.
bool RestorePort(const std::string& port, const std::string& settings, std::string* done,
                 std::string* error);
