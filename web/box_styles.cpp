// Writes box_styles.js: the box styles, masks and answers of update/front_end.h as the page's
// script reads them, so that the page keeps no values of its own beside the C++ side's. Built
// for Node.js and run by the page's build; not part of the page.

#include <cstdio>

#include "update/front_end.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: box_styles OUTPUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(
        out,
        "// Made by the build from update/front_end.h (web/box_styles.cpp): the styles of the\n"
        "// boxes the procedure shows, and the answers it takes back.\n"
        "'use strict';\n"
        "const BOX_STYLE = Object.freeze({\n"
        "  OK: %u, YES_NO: %u, ICON_HAND: %u, BUTTONS_MASK: 0x%02X, ICON_MASK: 0x%02X,\n"
        "});\n"
        "const BOX_ANSWER = Object.freeze({ OK: %d, YES: %d, NO: %d });\n",
        unsigned{kBoxOk}, unsigned{kBoxYesNo}, unsigned{kBoxIconHand}, kBoxButtonsMask,
        kBoxIconMask, int{kAnswerOk}, int{kAnswerYes}, int{kAnswerNo});
    return std::fclose(out) == 0 ? 0 : 1;
}
