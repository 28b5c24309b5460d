/*
 * Builds a building from boxes: per floor four corner columns, a ceiling slab, low side walls,
 * front and back walls split around a door, a partition and furniture, then optionally turns them
 * about the ground point and adds a doorstep. The floor count comes from buildingFloors; the turn
 * flag comes from the caller.
 */
#include "terrain/building.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace vesk {

namespace {

MatterPiece buildingPiece(Vec3 center, Vec3 halfExtents, Vec3 color, bool furnishing)
{
    MatterPiece piece;
    piece.center = center;
    piece.halfExtents = halfExtents;
    piece.color = color;
    piece.building = furnishing;
    return piece;
}

} // namespace

std::int32_t buildingFloors(std::int32_t zone, double development)
{
    if (zone == 3)
        return 1;
    double const t = development / 3000.0;
    // NaN counts as no development rather than reaching the conversion.
    if (!(t >= 0.0))
        return 1;
    if (t > 4.0)
        return 5;
    // One floor per started 3000 of development: 7000 gives t ≈ 2.33 and 3 floors; above 12000 the
    // count stays at 5.
    return static_cast<std::int32_t>(t) + 1;
}

bool buildingTurned(std::int32_t cx, std::int32_t cz)
{
    // Remainders keep the sign of negative coordinates, hence the abs: cx = -9, cz = 6 gives 1 <
    // 6, so the building is turned.
    return std::abs(cx % 8) < std::abs(cz % 8);
}

void appendBuilding(std::vector<MatterPiece>& pieces, Vec3 ground, std::int32_t zone, EarthRegion const& region,
                    bool turned)
{
    double const X = ground.x;
    double const s = ground.y;
    double const Z = ground.z;
    bool const hall = zone == 3;
    double const w = hall ? 12.0 : 10.0;
    // Warm regions get a shallower footprint (8 instead of 10) and, like windy ones, lower side
    // walls.
    double const d = region.temperature > 20.0 ? 8.0 : 10.0;
    double const h = region.temperature > 20.0 || std::abs(region.windEast) > 0.8 ? 0.9 : 1.5;
    std::int32_t const floors = buildingFloors(zone, region.development);
    Vec3 const color = hall ? Vec3{0.48, 0.47, 0.43} : Vec3{0.61, 0.58, 0.49};

    std::size_t const first = pieces.size();
    for (std::int32_t k = 0; k < floors; ++k) {
        // Storeys stack every 3 m: columns span b to b + 2.7 and the slab b + 2.7 to b + 3.0, so
        // each slab's top is the next floor's base.
        double const b = s + 3.0 * k;
        // Corner columns sit 0.5 in from the footprint edge: with w = 10 their centres at ±4.5 and
        // half width 0.5 put their outer faces at ±5.
        double const cornerX = w / 2.0 - 0.5;
        double const cornerZ = d / 2.0 - 0.5;
        Vec3 const column{0.5, 1.35, 0.5};
        pieces.push_back(buildingPiece({X - cornerX, b + 1.35, Z - cornerZ}, column, color, false));
        pieces.push_back(buildingPiece({X - cornerX, b + 1.35, Z + cornerZ}, column, color, false));
        pieces.push_back(buildingPiece({X + cornerX, b + 1.35, Z - cornerZ}, column, color, false));
        pieces.push_back(buildingPiece({X + cornerX, b + 1.35, Z + cornerZ}, column, color, false));
        pieces.push_back(buildingPiece({X, b + 2.85, Z}, {w / 2.0, 0.15, d / 2.0}, color, false));
        for (double const side : {-1.0, 1.0}) {
            // Side walls stand at x = ±w/2, only h high, and are 2 m shorter than the depth, so
            // they fit exactly between the corner columns.
            pieces.push_back(buildingPiece({X + side * w / 2.0, b + h / 2.0, Z}, {0.15, h / 2.0, (d - 2.0) / 2.0},
                                           color, false));
            // Two halves leave a 2 m opening in the middle of the wall.
            Vec3 const half{(w / 2.0 - 1.0) / 2.0, 1.35, 0.15};
            // With w = 10 each half is 4 m wide and centred at ±3, so the halves cover 1 to 5 m
            // from the centre on either side.
            pieces.push_back(buildingPiece({X - (w / 4.0 + 0.5), b + 1.35, Z + side * d / 2.0}, half, color, false));
            pieces.push_back(buildingPiece({X + (w / 4.0 + 0.5), b + 1.35, Z + side * d / 2.0}, half, color, false));
        }
        pieces.push_back(buildingPiece({X, b + 1.1, Z + 2.0}, {0.125, 1.1, 1.5}, color, true));
        pieces.push_back(buildingPiece({X - 2.0, b + 0.4, Z}, {1.0, 0.4, 0.5}, {0.37, 0.29, 0.21}, true));
        if (hall)
            pieces.push_back(buildingPiece({X + 2.0, b + 0.9, Z}, {1.0, 0.9, 1.0}, {0.35, 0.39, 0.4}, true));
        else
            pieces.push_back(buildingPiece({X + 2.0, b + 0.3, Z + 2.0}, {1.0, 0.3, 0.75}, {0.46, 0.49, 0.51}, true));
    }

    if (turned) {
        for (std::size_t i = first; i < pieces.size(); ++i) {
            // Only pieces appended by this call, from index first on, are rotated about the ground
            // point, and their orientation is replaced outright.
            pieces[i].center = ground + quarterTurn.rotate(pieces[i].center - ground);
            pieces[i].orientation = quarterTurn;
        }
    }

    // The doorstep turns with the building so that it stays in front of the
    // opening; unturned it would sit inside the turned sill wall. Its square
    // footprint needs no turn of its own.
    Vec3 const step = turned ? Vec3{X - d / 2.0 - 1.0, s + 0.1, Z} : Vec3{X, s + 0.1, Z - d / 2.0 - 1.0};
    // Appended after the turning loop, so that loop never rotates it.
    pieces.push_back(buildingPiece(step, {1.0, 0.1, 1.0}, {0.47, 0.46, 0.43}, false));
}

} // namespace vesk
