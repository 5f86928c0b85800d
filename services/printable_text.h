#pragma once
// Text from outside (a port name, a path) as it is shown inside a message: control characters
// are written as C escapes ("\n", "\t", "\x1B"), so the message stays one line and nothing in
// the name can move the cursor or recolour a terminal. Everything else stays as it is.

#include <string>
#include <string_view>

std::string PrintableText(std::string_view text);
