/*
 * Builds each test case's suffix from edition and map, such as VelmoraV5_ShippedMap.
 */
#include "ImportRoad.h"

std::string RoadCaseName(const ::testing::TestParamInfo<std::tuple<TRoadEdition, TRoadMap>>& info) {
    // Kept in TRoadMap's order, since its value is the index.
    static const char* const kMaps[] = {"ShippedMap", "FirstReleaseMap", "FirstReleaseMapEdited"};
    return std::string(std::get<0>(info.param) == TRoadEdition::Current ? "VelmoraV6_" : "VelmoraV5_") +
           kMaps[int(std::get<1>(info.param))];
}

