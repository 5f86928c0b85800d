/*
 * Puts program and version on one line, the firmware text below.
 */
#include "services/version_text.h"

#include "image/firmware_build_text.h"
#include "services/program_version.h"

std::string VersionText(const std::string& program)
{
    return program + " " + kProgramVersion + "\n" + FirmwareBuildText();
}
