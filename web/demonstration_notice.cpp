// Writes the demonstration image's warning, as the windows show it, for the build to put into
// index.html: the page then shows it from its first paint instead of moving U P D A T E down
// once the module has loaded. Built for Node.js and run by the page's build; not part of the
// page.

#include <cstdio>

#include "services/window_texts.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demonstration_notice OUTPUT.txt\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs(kDemonstrationImageText, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
