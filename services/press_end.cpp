#include "services/press_end.h"

#include <cstdio>

#include "image/firmware_image.h"

namespace {

// One id a kind of record, fixed for good: collectors and saved queries select by it.
constexpr const char* kUpdateMessageId = "d2e8689d2c184d99bdd6b6fcf43b37b5";
constexpr const char* kCheckMessageId = "dbb24b0c73024a1a9cbf10f36cb3aaff";

// syslog(3)'s levels, which the journal's PRIORITY takes.
constexpr int kPriorityError = 3;
constexpr int kPriorityNotice = 5;
constexpr int kPriorityInfo = 6;

}   // namespace

std::vector<SRecordField> PressEndFields(const SPressEnd& end)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", end.seconds);
    return {
        {"KORVEL_PORT", end.port},
        {"KORVEL_ADAPTER", end.adapter},
        {"KORVEL_ROAD", RoadName(end.road)},
        {"KORVEL_RESULT", end.result},
        {"KORVEL_BOX", end.box},
        {"KORVEL_FIRMWARE_BEFORE", end.firmwareBefore},
        {"KORVEL_IMAGE", end.image},
        {"KORVEL_SECONDS", seconds},
    };
}

const char* PressEndMessageId(EPressEndKind kind)
{
    return kind == EPressEndKind::kCheck ? kCheckMessageId : kUpdateMessageId;
}

int PressEndPriority(const std::string& result)
{
    if (result == "completed")
        return kPriorityInfo;
    if (result == "stopped")
        return kPriorityNotice;
    return kPriorityError;
}

std::string CarriedImageWords()
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08x", unsigned(info.imageCrc32));
    std::string words = std::string(info.sourceFile) + " CRC-32 " + crc;
    if (info.isDemonstration)
        words += " (demonstration image, not firmware)";
    return words;
}
