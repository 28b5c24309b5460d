#include "ecology/avatar.h"
#include "ecology/box_bounds.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk {

namespace {

// Room kept so the list does not move while the step holds positions in it.
constexpr std::size_t reservedOrganisms = 384;

// How far beyond its move an organism's turn is expected to reach: its
// turn, pushes and later passes rarely leave this; when they do, the
// question is answered afresh.
constexpr double focusMargin = 0.25;

bool airborneWater(Organism const& o)
{
    return o.kind == LifeKind::Water && (o.state == OrganismState::Rising || o.state == OrganismState::Drifting);
}

} // namespace

Ecology::NearOrganisms const& Ecology::gatherNear(Box const& box, NearOrganisms& out) const
{
    if (focused && inside(focus, box))
        return focusNear;
    std::vector<std::uint32_t>& positions = out.positions;
    if (literalScans) {
        positions.clear();
        for (std::size_t k = 0; k < organisms.size(); ++k)
            positions.push_back(static_cast<std::uint32_t>(k));
    } else {
        nearby.near(box, positions);
        // Organisms appended since the grid was built are not filed: offer them all.
        for (std::size_t k = nearby.filedCount(); k < organisms.size(); ++k)
            positions.push_back(static_cast<std::uint32_t>(k));
    }
    out.bounds.resize(positions.size());
    for (std::size_t n = 0; n < positions.size(); ++n)
        out.bounds[n] = nearBounds(positions[n]);
    return out;
}

void Ecology::focusOn(std::size_t index, double dt)
{
    Organism const& o = organisms[index];
    Box const b = boundsAt(o.center, organismFrame(index));
    Vec3 const d = o.velocity * dt;
    Box const region = grown(unite(b, {b.min + d, b.max + d}), focusMargin);
    if (literalScans || !finiteBounds(region))
        return;
    gatherNear(region, focusNear);
    // No box within the region meets the organisms whose bounds miss it.
    std::size_t kept = 0;
    for (std::size_t n = 0; n < focusNear.positions.size(); ++n) {
        focusNear.positions[kept] = focusNear.positions[n];
        focusNear.bounds[kept] = focusNear.bounds[n];
        kept += overlaps(focusNear.bounds[n], region);
    }
    focusNear.positions.resize(kept);
    focusNear.bounds.resize(kept);
    focus = region;
    focused = true;
    pieceTable.focus(region);
}

void Ecology::focusOff()
{
    focused = false;
    pieceTable.unfocus();
}

BoxFrame const& Ecology::organismFrame(std::size_t index) const
{
    if (organismFrames.size() < organisms.size())
        organismFrames.resize(organisms.size());
    Organism const& o = organisms[index];
    return organismFrames[index].of(o.orientation, o.halfExtents);
}

Box Ecology::nearBounds(std::size_t index) const
{
    return !literalScans && index < nearby.filedCount() ? nearby.boundsOf(index) : bounds(organisms[index]);
}

std::span<std::uint32_t const> Ecology::piecesNear(Physics const& physics, Box const& box) const
{
    if (!tableInUse()) {
        pieceList = physics.query(box);
        return pieceList;
    }
    return pieceTable.meeting(physics, box);
}

BoxFrame const& Ecology::pieceFrame(Physics const& physics, std::uint32_t id, BoxFrame& scratch) const
{
    if (tableInUse())
        return pieceTable.frame(id);
    scratch = frameOf(physics.pieces[id - 1]);
    return scratch;
}

TraceHit Ecology::sweepWorld(Physics const& physics, PreparedSweep const& sweep, ClearOf const& clear,
                             double& depth) const
{
    if (literalScans)
        return physics.sweepBody(sweep.moving, sweep.displacement, depth);
    return sweepPieces(physics, sweep, clear, depth, nearby.active() ? &pieceTable : nullptr, &pairCache);
}

void Ecology::moveBodies(Physics& physics, EarthModel const& model, Vec3 avatar, Vec3 gravity, double dt)
{
    if (organisms.capacity() < reservedOrganisms)
        organisms.reserve(reservedOrganisms);
    Vec3 const up = upFrom(gravity);
    Polyhedron const avatarBody = avatarBox(avatar, up);
    Box const avatarBounds = avatarBody.bounds();

    for (Organism& o : organisms) {
        if (o.id == 0)
            o.id = nextId++;
        else if (nextId < o.id + 1u)
            nextId = o.id + 1u;
    }

    blockForces(physics, avatar, dt);
    convertBones(physics);

    // Organisms move one after another: each meets the earlier ones where
    // they have already moved to and the later ones where they still stand.
    std::size_t const count = organisms.size();
    nearby.rebuild(organisms);
    pieceTable.refresh(physics);
    pairCache.bypass = literalScans;
    organismFrames.resize(organisms.size()); // no growing while positions are held
    for (std::size_t i = 0; i < count; ++i) {
        if (!organisms[i].alive)
            continue;
        if (organisms[i].needsPlacement) {
            place(i, physics, avatar);
            nearby.refile(i, bounds(organisms[i]));
            if (!organisms[i].alive)
                continue;
        }
        Organism& o = organisms[i];
        if (!airborneWater(o))
            o.velocity += gravity * dt;
        focusOn(i, dt);
        if (o.kind == LifeKind::Block)
            spinBlock(i, physics, avatar, dt);
        sweepOrganism(i, physics, model, avatar, up, avatarBody, avatarBounds, dt);
        focusOff();
        nearby.refile(i, boundsAt(organisms[i].center, organismFrame(i)));
    }
    nearby.release();

    std::size_t const settledCount = organisms.size();
    for (std::size_t i = 0; i < settledCount; ++i)
        if (organisms[i].fractureMark)
            fracture(i);

    syncColliders(physics);
}

} // namespace vesk
