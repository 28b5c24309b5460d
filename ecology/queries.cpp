#include <algorithm>
#include <cmath>

#include "earth/earth_model.h"
#include "ecology/ecology.h"

namespace vesk {

EcoProfile const& Ecology::profile(EarthModel const& /*model*/, Vec3 position) const
{
    static EcoProfile const fallback{};
    GeoPoint const place = EarthModel::coordinates(position);
    std::size_t index = 0;
    // A position without coordinates reads the first cell; the conversion to
    // cell numbers happens only on finite values, with the column reduced
    // before it is narrowed.
    if (std::isfinite(place.latitude) && std::isfinite(place.longitude)) {
        double const row = std::clamp(std::floor((place.latitude + 90.0) / 5.0), 0.0, 35.0);
        auto column = static_cast<std::int64_t>(std::fmod(std::floor((place.longitude + 180.0) / 5.0), 72.0));
        if (column < 0)
            column += 72;
        index = static_cast<std::size_t>(row) * 72 + static_cast<std::size_t>(column);
    }
    // The table is public and could have been cut short.
    return index < habitats.size() ? habitats[index] : fallback;
}

std::pair<std::int32_t, double> Ecology::trace(Vec3 origin, Vec3 direction, double maxDistance,
                                               std::uint32_t ignore) const
{
    std::pair<std::int32_t, double> result{-1, maxDistance};
    for (std::size_t i = 0; i < organisms.size(); ++i) {
        Organism const& o = organisms[i];
        if (!o.alive || (ignore != 0 && o.id == ignore))
            continue;
        double const d = tracePolyhedron(origin, direction, body(o), result.second);
        // A later hit at an equal distance takes over.
        if (d >= 0.0)
            result = {static_cast<std::int32_t>(i), d};
    }
    return result;
}

} // namespace vesk
