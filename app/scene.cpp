/*
 * Draws the 3D viewport for each frame. Boxes become faces in the state's list; the faces are
 * projected, sorted and painted. In the habitat view, grid, container and bond lines are then
 * drawn over the faces through the same camera. IdMap turns bond endpoint ids into organism
 * indices. The specimen view replaces the camera with an orbit around one catalogued species.
 */
#include "app/scene.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/faces.h"
#include "app/panel.h"
#include "app/platform/clock.h"
#include "app/state.h"
#include "ecology/ecology.h"
#include "lab/lab.h"

namespace ombrel {

using vesk::Vec3;

namespace {

Vec3 normalised(Vec3 v)
{
    double const l = vesk::length(v);
    // Near-zero vectors give zero instead of dividing by almost nothing.
    return l > 1e-9 ? v / l : Vec3{};
}

// The container is a cube of half-extent 24, so unrotated it spans y from 0 to 48.
Vec3 const containerCenter{0.0, 24.0, 0.0};

// The indices in each pair differ in exactly one bit. That gives a cube's twelve edges when
// vertices() numbers the corners with one bit per axis.
constexpr std::array<std::pair<int, int>, 12> containerEdges{{
    {0, 1}, {0, 2}, {0, 4}, {1, 3}, {1, 5}, {2, 3}, {2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7},
}};

} // namespace

void IdMap::build(std::vector<vesk::Organism> const& organisms)
{
    // Rebuilt from scratch, so dead or removed organisms from the last frame leave no entries.
    entries_.clear();
    for (std::size_t i = 0; i < organisms.size(); ++i)
        if (organisms[i].alive)
            entries_.emplace_back(organisms[i].id, static_cast<std::uint32_t>(i));
    // Sorting pairs orders them by id, then by index within one id.
    std::sort(entries_.begin(), entries_.end());
}

std::int64_t IdMap::find(std::uint32_t id) const
{
    // The last entry of the id holds the largest index.
    auto const after = std::upper_bound(entries_.begin(), entries_.end(), std::pair{id, UINT32_MAX});
    // Example: for entries (5,2),(5,7),(9,1), find(5) stops at (9,1) and its predecessor gives 7.
    // find(6) sees (5,7), whose id differs, and returns -1.
    if (after == entries_.begin() || std::prev(after)->first != id)
        return -1;
    return std::prev(after)->second;
}

void collectHabitat(std::vector<Face>& faces, View const& view, Lab const& lab, std::uint32_t selectedBlock)
{
    for (vesk::MatterPiece const& piece : lab.physics.pieces)
        if (piece.alive && (!piece.anchored || piece.id == 1))
            collectBox(faces, view, piece, piece.color, false);
    for (vesk::Organism const& o : lab.ecology.organisms) {
        if (!o.alive)
            continue;
        bool const block = o.kind == vesk::LifeKind::Block;
        // Only blocks use their ability's color; every other kind is plant-colored, and bone
        // overrides both.
        Vec3 color = block ? vesk::Ecology::abilityColor(o.ability) : sceneColors::plant;
        if (o.bone)
            color = sceneColors::bone;
        // Only blocks can be highlighted, and a selectedBlock of 0 matches no organism.
        bool const highlight = block && selectedBlock != 0 && o.id == selectedBlock;
        collectBox(faces, view, vesk::Ecology::body(o), color, highlight);
    }
}

void habitatLines(std::vector<Segment>& lines, IdMap& ids, Lab const& lab)
{
    lines.clear();
    vesk::Quaternion const q = lab.boxRotation();
    // Thirteen positions from -24 to 24 in steps of 4, with two lines each, make 26 grid lines.
    // They sit 0.015 above the container's bottom face and are rotated with the box, then moved to
    // its center.
    for (int i = -24; i <= 24; i += 4) {
        double const s = i;
        lines.push_back({q.rotate({s, -23.985, -24.0}) + containerCenter, q.rotate({s, -23.985, 24.0}) + containerCenter,
                         sceneColors::grid});
        lines.push_back({q.rotate({-24.0, -23.985, s}) + containerCenter, q.rotate({24.0, -23.985, s}) + containerCenter,
                         sceneColors::grid});
    }
    vesk::Polyhedron container;
    container.center = containerCenter;
    container.halfExtents = {24.0, 24.0, 24.0};
    container.orientation = q;
    std::array<Vec3, 8> const corner = container.vertices();
    for (auto const& [from, to] : containerEdges)
        lines.push_back({corner[static_cast<std::size_t>(from)], corner[static_cast<std::size_t>(to)], sceneColors::edges});

    std::vector<vesk::Organism> const& organisms = lab.ecology.organisms;
    ids.build(organisms);
    for (vesk::BioBond const& bond : lab.ecology.bonds) {
        // Bonds to matter and inactive bonds draw nothing.
        if (!bond.active || bond.toMatter)
            continue;
        std::int64_t const first = ids.find(bond.first);
        std::int64_t const second = ids.find(bond.second);
        // A bond whose endpoint is dead or missing is dropped rather than drawn to a stale
        // position.
        if (first >= 0 && second >= 0)
            lines.push_back({organisms[static_cast<std::size_t>(first)].center,
                             organisms[static_cast<std::size_t>(second)].center, sceneColors::bonds});
    }
}

View specimenView(vesk::BioAssembly const& species, std::uint64_t milliseconds)
{
    Vec3 c;
    if (!species.blocks.empty()) {
        for (vesk::BioTemplate const& block : species.blocks)
            c += block.center;
        // The centroid of the block centres; with no blocks it stays the zero vector.
        c = c / static_cast<double>(species.blocks.size());
    }
    double r = 1.0;
    for (vesk::BioTemplate const& block : species.blocks)
        r = std::max(r, vesk::length(block.halfExtents) + vesk::length(block.center - c));
    // The clock wraps every 120000 ms; at 60000 ms the angle is 9.0.
    double const a = static_cast<double>(milliseconds % 120000) * 0.00015;
    View view;
    // The eye circles at horizontal distance 3r, 2r above the center, looking at it.
    view.eye = {c.x + 3.0 * r * std::sin(a), c.y + 2.0 * r, c.z - 3.0 * r * std::cos(a)};
    view.forward = normalised(c - view.eye);
    // A horizontal vector perpendicular to forward; it is never zero here because the eye is
    // always 3r off the vertical axis.
    view.right = normalised({view.forward.z, 0.0, -view.forward.x});
    view.up = vesk::cross(view.forward, view.right);
    return view;
}

void collectSpecimen(std::vector<Face>& faces, View const& view, vesk::BioAssembly const& species)
{
    for (vesk::BioTemplate const& block : species.blocks) {
        vesk::Polyhedron polyhedron;
        polyhedron.center = block.center;
        polyhedron.halfExtents = block.halfExtents;
        polyhedron.orientation = block.orientation;
        // Templates are drawn where they stand in the species' own coordinates, never highlighted.
        collectBox(faces, view, polyhedron, vesk::Ecology::abilityColor(block.ability), false);
    }
}

void box(vesk::Polyhedron const& polyhedron, Vec3 color, bool highlight)
{
    State& s = state();
    collectBox(s.faces, viewOf(s), polyhedron, color, highlight);
}

void line3(platform::Surface& surface, Vec3 a, Vec3 b, platform::Color color)
{
    State const& s = state();
    View const view = viewOf(s);
    Vec3 from = toCamera(view, a);
    Vec3 to = toCamera(view, b);
    // Segments rejected by clipLine draw nothing.
    if (!clipLine(from, to))
        return;
    Projection const p = projection(s.width, s.sceneBottom);
    surface.line(project(p, from), project(p, to), color, 1);
}

void scene(platform::Surface& surface)
{
    State& s = state();
    // Recomputed first because the viewport, the projection and the legend all depend on it.
    s.sceneBottom = sceneBottomOf(s.height);
    platform::Rect const area = viewport(s.width, s.sceneBottom);
    surface.fill(area, sceneColors::background);
    surface.setClip(area);
    s.faces.clear();
    // The habitat view is always set; atlas mode with a valid selection then replaces it.
    setView(s, habitatView(s.camera, s.yaw, s.pitch));
    Lab const& lab = *s.lab;
    std::vector<vesk::BioAssembly> const& catalogue = lab.ecology.catalogue;
    if (!s.atlasMode) {
        collectHabitat(s.faces, viewOf(s), lab, s.selectedBlock);
    } else if (s.selectedSpecies >= 0 && static_cast<std::size_t>(s.selectedSpecies) < catalogue.size()) {
        vesk::BioAssembly const& species = catalogue[static_cast<std::size_t>(s.selectedSpecies)];
        setView(s, specimenView(species, platform::milliseconds()));
        collectSpecimen(s.faces, viewOf(s), species);
    }
    projectFaces(s.drawOrder, s.faces, projection(s.width, s.sceneBottom), area);
    sortFaces(s.drawOrder);
    drawFaces(surface, s.faces, s.drawOrder);
    if (!s.atlasMode) {
        // Kept between frames, like the face list.
        static std::vector<Segment> lines;
        static IdMap ids;
        habitatLines(lines, ids, lab);
        for (Segment const& line : lines)
            line3(surface, line.a, line.b, line.color);
    }
    // The clip is cleared before the labels, which may lie outside the viewport area.
    surface.clearClip();

    text(surface, 388, 134, s.atlasMode ? u"SPECIMEN / 物种结构" : u"HABITAT 01 / 演化试验场", palette::green, s.font);
    if (s.atlasMode) {
        if (s.selectedSpecies < 0)
            text(surface, 402, 222, u"尚无成功复制物种。让生命在场景中继续演化。", palette::greyGreen, s.font);
        // Atlas mode never draws the habitat legend.
        return;
    }
    text(surface, 388, s.sceneBottom - 32, u"红  推进    /    绿  进食    /    蓝  粘接    /    浅绿  食物",
         palette::greyGreen, s.smallFont);
}

} // namespace ombrel
