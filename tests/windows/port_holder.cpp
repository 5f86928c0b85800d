// Another program holding a port, for the busy-port test: opens the port named by its argument
// through CComPort, says "held" or "refused" on its first line, and keeps the port until its
// standard input closes.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

#include "serial/com_port.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: port_holder PORT\n");
        return 2;
    }
    CComPort port(argv[1]);
    std::printf("%s\n", port.IsOpen() ? "held" : "refused");
    std::fflush(stdout);
    char ignored[64];
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), ignored, sizeof ignored, &count, nullptr) &&
           count > 0) {
    }
    return port.IsOpen() ? 0 : 1;
}
