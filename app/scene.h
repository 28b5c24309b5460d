#pragma once

// The 3D viewport: boxes turned into flat-shaded faces, sorted farthest
// first and painted in that order, with the container's lines and the bonds
// drawn over them. The habitat view follows the free camera; the specimen
// view orbits one catalogued species.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/face.h"
#include "app/faces.h"
#include "app/platform/records.h"
#include "app/platform/surface.h"
#include "app/view.h"
#include "ecology/species.h"
#include "physics/polyhedron.h"
#include "physics/vec3.h"

namespace ombrel {

class Lab;

namespace sceneColors {
inline constexpr platform::Color background = platform::rgb(16, 32, 39);
inline constexpr platform::Color selection = platform::rgb(174, 223, 132);
inline constexpr platform::Color grid = platform::rgb(55, 77, 72);
inline constexpr platform::Color edges = platform::rgb(120, 174, 188);
inline constexpr platform::Color bonds = platform::rgb(133, 194, 228);
inline constexpr vesk::Vec3 plant{0.28, 0.51, 0.30}; // every organism that is not a block
inline constexpr vesk::Vec3 bone{0.42, 0.44, 0.44};
} // namespace sceneColors

// A world-space line of the habitat view.
struct Segment {
    vesk::Vec3 a;
    vesk::Vec3 b;
    platform::Color color;
};

// Live organisms by id, rebuilt once per frame: for an id held by several
// live organisms the last in list order answers.
class IdMap {
public:
    void build(std::vector<vesk::Organism> const& organisms);
    // List index, or -1 when no live organism has the id.
    std::int64_t find(std::uint32_t id) const;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries_; // (id, index), sorted
};

// The habitat's solids: the floor (piece 1) and every free piece that is
// alive, then every live organism. `selectedBlock` 0 highlights nothing.
void collectHabitat(std::vector<Face>& faces, View const& view, Lab const& lab, std::uint32_t selectedBlock);
// Floor grid, container edges and bond lines, in drawing order.
void habitatLines(std::vector<Segment>& lines, IdMap& ids, Lab const& lab);

// The orbiting camera of the specimen view at a millisecond clock reading.
View specimenView(vesk::BioAssembly const& species, std::uint64_t milliseconds);
void collectSpecimen(std::vector<Face>& faces, View const& view, vesk::BioAssembly const& species);

// Appends the box's faces to the frame, seen from the camera in the state.
void box(vesk::Polyhedron const& polyhedron, vesk::Vec3 color, bool highlight);
// One clipped, projected segment with a 1-pixel pen, through the state's
// camera and viewport.
void line3(platform::Surface& surface, vesk::Vec3 a, vesk::Vec3 b, platform::Color color);
// Draws the projected faces in the keys' order on a surface, or on anything
// else that draws polygons as a surface does (the benchmarks time the
// toolkit's painter this way).
template <class Canvas>
void drawFaces(Canvas& canvas, std::vector<Face> const& faces, std::vector<FaceKey> const& keys)
{
    for (FaceKey const& key : keys) {
        Face const& face = faces[key.order];
        platform::Color const fill = toColor(face.color);
        std::span<platform::Point const> const corners(face.pixels.data(), face.count);
        if (face.highlight)
            canvas.polygon(corners, fill, sceneColors::selection, 2);
        else
            canvas.polygon(corners, fill, fill, 1);
    }
}

// The viewport with its title, hint and legend. Needs the controller.
void scene(platform::Surface& surface);

} // namespace ombrel
