#include "cli/platform_help.h"

const char kPortHelp[] =
    "the programmer's port: COM1..COM9 (/dev/ttyS0..8), a device path such\n"
    "                  as /dev/ttyUSB0 or /dev/serial/by-id/..., or a name under /dev.";
const char kStopHelp[] =
    "Ctrl-C, SIGTERM or SIGHUP stops a press at the next exchange and says where it stood;\n"
    "a second one ends the program at once.";
