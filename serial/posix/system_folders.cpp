#include "serial/posix/system_folders.h"

namespace {

SSystemFolders& Folders()
{
    static SSystemFolders folders;
    return folders;
}

}   // namespace

void UseSystemFolders(const SSystemFolders& folders)
{
    Folders() = folders;
}

const SSystemFolders& SystemFolders()
{
    return Folders();
}
