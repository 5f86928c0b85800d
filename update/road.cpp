#include "update/road.h"

namespace {
constexpr ERoad kRoads[] = {ERoad::kBootloader, ERoad::kSocket};
}   // namespace

const char* RoadName(ERoad road)
{
    switch (road) {
    case ERoad::kNone:
        return "";
    case ERoad::kBootloader:
        return "bootloader";
    case ERoad::kSocket:
        return "socket";
    }
    return "";
}

ERoad ParseRoad(std::string_view name)
{
    for (const ERoad road : kRoads)
        if (name == RoadName(road))
            return road;
    return ERoad::kNone;
}
