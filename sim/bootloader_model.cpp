// Placeholder: the bootloader side of the model lands with the bootloader road.
#include "sim/programmer_model.h"

void CProgrammerModel::OnEntry() {}
void CProgrammerModel::OnBootloaderCommand(std::uint8_t command)
{
    if (command == 0xEE)
        Emit("probe", {0xED});
}
