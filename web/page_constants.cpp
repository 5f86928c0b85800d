// Writes what the page takes from the C++ side at build time, so that it keeps no values or
// words of its own beside the C++ side's: box_styles.js, the box styles, masks and answers of
// update/front_end.h as the page's script reads them; and, for a build that carries the
// demonstration image, that image's warning as the windows show it, which the build puts into
// index.html so that the page shows it from its first paint (an empty file for a release).
// Built for Node.js and run by the page's build; not part of the page.
//
//   page_constants BOX_STYLES.js NOTICE.txt --demonstration|--release

#include <cstdio>
#include <cstring>
#include <string>

#include "services/window_texts.h"
#include "update/front_end.h"

namespace {

bool WriteFile(const char* path, const std::string& text)
{
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        return false;
    }
    const bool written = std::fputs(text.c_str(), out) >= 0;
    return std::fclose(out) == 0 && written;
}

std::string BoxStyles()
{
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "// Made by the build from update/front_end.h (web/page_constants.cpp): the styles of the\n"
        "// boxes the procedure shows, and the answers it takes back.\n"
        "'use strict';\n"
        "const BOX_STYLE = Object.freeze({\n"
        "  OK: %u, YES_NO: %u, ICON_HAND: %u, BUTTONS_MASK: 0x%02X, ICON_MASK: 0x%02X,\n"
        "});\n"
        "const BOX_ANSWER = Object.freeze({ OK: %d, YES: %d, NO: %d });\n",
        unsigned{kBoxOk}, unsigned{kBoxYesNo}, unsigned{kBoxIconHand}, kBoxButtonsMask,
        kBoxIconMask, int{kAnswerOk}, int{kAnswerYes}, int{kAnswerNo});
    return text;
}

}   // namespace

int main(int argc, char** argv)
{
    const bool demonstration = argc == 4 && std::strcmp(argv[3], "--demonstration") == 0;
    if (argc != 4 || (!demonstration && std::strcmp(argv[3], "--release") != 0)) {
        std::fprintf(stderr,
                     "usage: page_constants BOX_STYLES.js NOTICE.txt --demonstration|--release\n");
        return 2;
    }
    const bool written = WriteFile(argv[1], BoxStyles()) &&
                         WriteFile(argv[2], demonstration ? kDemonstrationImageText : "");
    return written ? 0 : 1;
}
