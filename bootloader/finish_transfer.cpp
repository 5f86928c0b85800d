/*
 * Closes the transfer with the single command byte 0xE7.
 */
#include "bootloader/bootloader_protocol.h"
#include "update/device_link.h"

bool CDeviceLink::FinishTransfer()
{
    return SendCommand(kBootloaderFinish);
}
