/*
 * Builds the ecology's surroundings for the motion tests and benchmarks: six anchored walls
 * enclosing a 48 m cube centred at y = 24, turned about the vertical at spinDegrees per second.
 * Each tick turns the walls and confines everything, sets gravity and rains blocks every 120
 * ticks, then runs Ecology::update. When physicsStep is set it also steps the physics and passes
 * the impulses back, then confines again and does a clean-up every 600 ticks. motionDigest and
 * worldDigest fold the resulting state bit for bit into a number, so two runs can be compared.
 */
#pragma once

// A stand-in for the laboratory's tick around the ecology: the closed 48 m
// box turning about the vertical, food on the floor, newborn blocks at the
// laboratory's cadence and the confinement pass. Shared by the motion tests
// and the ecology benchmarks.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "earth/earth_model.h"
#include "earth/hash.h"
#include "ecology/ecology.h"
#include "physics/physics.h"

namespace vesk::testing {

struct ContainerScene {
    // 60 ticks per second, so the 120-tick rain cadence is 2 s and the 600-tick clean-up is 10 s.
    static constexpr double tickLength = 1.0 / 60.0;
    static constexpr Vec3 center{0.0, 24.0, 0.0};
    static constexpr Vec3 avatar{45.0, 1.0, 45.0};

    // Points at the constructor's EarthModel, which update dereferences each tick, so that model
    // must outlive the scene.
    EarthModel const* model = nullptr;
    Physics physics;
    Ecology ecology;
    double spinDegrees = 5.0;
    // The turn of the box in radians, about y through center, kept within [−π, π] by beforeUpdate.
    double angle = 0.0;
    std::uint64_t ticks = 0;
    std::uint32_t rains = 0;
    // Each rain asks for at most this many blocks, and never more than the ecology's capacity.
    std::uint64_t batch = 3;    // blocks per release
    bool inert = false;         // no thrust, metabolism, bonds, feeding or bones
    bool physicsStep = true;    // run the world's step and hand back its impulses

    // The capacity is never below 384, whatever the soft limit; quiet makes the scene inert.
    explicit ContainerScene(EarthModel const& earth, std::uint64_t softLimit = 288, bool quiet = false)
        : model(&earth), inert(quiet)
    {
        ecology.softLimit = softLimit;
        ecology.capacity = std::max<std::uint64_t>(384, softLimit);
        // Each wall is 2 m thick and sits 25 m out, so its inner face is at 24 m and the inside
        // spans ±24 m on every axis.
        static constexpr Vec3 wallCenters[6]{{0, -25, 0}, {0, 25, 0}, {-25, 0, 0}, {25, 0, 0}, {0, 0, -25}, {0, 0, 25}};
        static constexpr Vec3 wallHalves[6]{{26, 1, 26}, {26, 1, 26}, {1, 24, 26}, {1, 24, 26}, {24, 24, 1}, {24, 24, 1}};
        for (int i = 0; i < 6; ++i) {
            MatterPiece wall;
            wall.center = center + wallCenters[i];
            wall.halfExtents = wallHalves[i];
            wall.anchored = true;
            wall.color = {0.5, 0.5, 0.55};
            physics.add(wall);
        }
        // Poses the walls at angle 0 and sets their motion before the grid is first built; the
        // trees are then tested against those walls.
        updateBox();
        physics.rebuildGrid();
        plantTrees();
    }

    // A turn by angle about +y, as a unit quaternion.
    Quaternion rotation() const { return {std::cos(angle / 2.0), 0.0, std::sin(angle / 2.0), 0.0}; }
    // Degrees per second converted to an angular velocity about y in radians per second, 5° giving
    // about 0.0873 rad/s.
    Vec3 spin() const { return {0.0, spinDegrees * std::numbers::pi / 180.0, 0.0}; }

    void updateBox()
    {
        static constexpr Vec3 wallCenters[6]{{0, -25, 0}, {0, 25, 0}, {-25, 0, 0}, {25, 0, 0}, {0, 0, -25}, {0, 0, 25}};
        Quaternion const q = rotation();
        for (int i = 0; i < 6; ++i) {
            MatterPiece& wall = physics.pieces[static_cast<std::size_t>(i)];
            Vec3 const r = q.rotate(wallCenters[i]);
            wall.center = center + r;
            wall.orientation = q;
            wall.angularVelocity = spin();
            // Each wall moves as part of one rigid turning body: its velocity is spin × r, r being
            // its offset from center.
            wall.velocity = cross(spin(), r);
        }
        // Kept 10 s past the physics clock every time the walls move.
        physics.motionDeadline = physics.time + 10.0;
        physics.refreshTopology();
    }

    bool contains(Polyhedron const& box) const
    {
        Quaternion const back = rotation().conjugate();
        for (Vec3 const& corner : box.vertices()) {
            Vec3 const p = back.rotate(corner - center);
            // The negated ≤ also rejects NaN coordinates; the extra 1e-7 lets corners lying
            // exactly on a wall count as inside.
            for (double c : {p.x, p.y, p.z})
                if (!(std::fabs(c) <= 24.0000001))
                    return false;
        }
        return true;
    }

    // Pushes a box back through the face it crossed; false when it cannot fit.
    bool correct(Polyhedron const& box, Vec3& p, Vec3& v) const
    {
        Quaternion const q = rotation();
        Quaternion const back = q.conjugate();
        // The corners' extent along each axis of the turned box, measured from its center.
        Vec3 lo{1e300, 1e300, 1e300};
        Vec3 hi{-1e300, -1e300, -1e300};
        for (Vec3 const& corner : box.vertices()) {
            Vec3 const c = back.rotate(corner - center);
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        double ls[3]{lo.x, lo.y, lo.z}, hs[3]{hi.x, hi.y, hi.z}, d[3]{};
        for (int k = 0; k < 3; ++k) {
            // A box more than 48 m across on any box axis can never fit.
            if (hs[k] - ls[k] > 48.0)
                return false;
            // The shift that brings the extent back inside along each axis, for example a low end
            // at −24.3 gives d = +0.3, and an extent already inside gives 0.
            d[k] = ls[k] < -24.0 ? -24.0 - ls[k] : hs[k] > 24.0 ? 24.0 - hs[k] : 0.0;
        }
        p = p + q.rotate({d[0], d[1], d[2]});
        // The velocity of the turning frame at the moved point; u is the motion relative to the
        // walls, expressed in box axes.
        Vec3 const w = cross(spin(), p - center);
        Vec3 u = back.rotate(v - w);
        double us[3]{u.x, u.y, u.z};
        for (int k = 0; k < 3; ++k)
            if (d[k] * us[k] < 0.0)
                us[k] = 0.0;
        v = w + q.rotate({us[0], us[1], us[2]});
        return true;
    }

    // Organisms and unanchored pieces that cannot fit inside die; the anchored walls themselves
    // are skipped.
    void confine()
    {
        for (Organism& o : ecology.organisms)
            if (o.alive && !correct(Ecology::body(o), o.center, o.velocity))
                o.alive = false;
        for (MatterPiece& piece : physics.pieces)
            if (piece.alive && !piece.anchored && !correct(piece, piece.center, piece.velocity))
                piece.alive = false;
    }

    bool overlapsAnything(Polyhedron const& box, std::size_t self) const
    {
        Contact contact;
        for (std::size_t k = 0; k < ecology.organisms.size(); ++k) {
            Organism const& other = ecology.organisms[k];
            // self is an index into organisms and is skipped; contacts no deeper than 1 mm do not
            // count, and walls are included among the pieces.
            if (k != self && other.alive && collide(box, Ecology::body(other), contact) && contact.depth > 0.001)
                return true;
        }
        for (MatterPiece const& piece : physics.pieces)
            if (piece.alive && collide(box, piece, contact) && contact.depth > 0.001)
                return true;
        return false;
    }

    // 81 trees on a 2 m grid, as the laboratory plants its food.
    void plantTrees()
    {
        // A 9 × 9 grid from −8 to 8 m on x and z; trees 1.8 m wide leave 0.2 m between them.
        for (int j = -4; j <= 4; ++j)
            for (int i = -4; i <= 4; ++i) {
                Organism tree;
                tree.kind = LifeKind::Tree;
                // Half-height 0.55 at y = 0.55 puts the base on the floor's inner face at y = 0.
                tree.center = {2.0 * j, 0.55, 2.0 * i};
                tree.halfExtents = {0.9, 0.55, 0.9};
                tree.food = 12.0;
                Polyhedron const box = Ecology::body(tree);
                // Passing the current size as self skips no existing organism.
                if (ecology.organisms.size() < ecology.softLimit && contains(box) &&
                    !overlapsAnything(box, ecology.organisms.size()))
                    ecology.organisms.push_back(tree);
            }
    }

    void rain()
    {
        // Each rain draws its seed from the running rain count, so a run's sequence of rains
        // repeats exactly.
        std::uint32_t const base = hash32(rains * 100003u + 71u);
        ++rains;
        std::size_t const first = ecology.organisms.size();
        ecology.rainBlocks(physics, {0.0, 0.0, 0.0}, 9.0, base, std::min(ecology.capacity, batch), 18.0, 0.0);
        for (std::size_t k = first; k < ecology.organisms.size(); ++k) {
            Organism& o = ecology.organisms[k];
            // The low 24 bits scaled to [0, 3). Below 1 the block keeps what rainBlocks gave it.
            // From 1 to 2 it becomes Feeding, but Adhesion when inert, and from 2 up it becomes
            // Adhesion, with the direction set straight down in both cases.
            auto const draw = static_cast<double>(hash32Twice(base + 59u * static_cast<std::uint32_t>(k - first)) & 0xFFFFFFu) /
                              16777216.0 * 3.0;
            if (draw >= 1.0) {
                o.ability = draw < 2.0 && !inert ? Ability::Feeding : Ability::Adhesion;
                o.direction = {0.0, -1.0, 0.0};
            }
            // Volume times 0.8.
            o.energy = 8.0 * o.halfExtents.x * o.halfExtents.y * o.halfExtents.z * 0.8;
            Polyhedron const box = Ecology::body(o);
            if (!contains(box) || overlapsAnything(box, k)) {
                o.alive = false;
                // A block that landed outside or overlapping dies and is taken back out of the
                // births count.
                --ecology.births;
            }
        }
    }

    // The laboratory's tick up to the ecology's update ...
    void beforeUpdate()
    {
        // Inert turns off thrust, metabolism, adhesion on every face and bone conversion for the
        // whole run, as these fields are never restored.
        if (inert) {
            ecology.thrustScale = 0.0;
            ecology.metabolismScale = 0.0;
            ecology.adhesionMask = 0;
            ecology.bones = false;
        }
        // std::remainder keeps the angle within [−π, π] however long the run.
        angle = std::remainder(angle + spin().y * tickLength, 2.0 * std::numbers::pi);
        updateBox();
        confine();
        physics.setGravity({0.0, -9.80665, 0.0});
        // Tick 0 also rains, so the first blocks appear before the first update.
        if (ticks % 120 == 0)
            rain();
    }

    // The avatar stands at (45, 1, 45), outside the 24 m half-width of the box.
    void update() { ecology.update(physics, *model, avatar, physics.gravity, tickLength, 0.0); }

    void physicsAndContacts()
    {
        physics.step(tickLength);
        ecology.receiveContacts(physics);
    }

    // ... and after the world's step: confinement and the periodic clean-up.
    void afterStep()
    {
        confine();
        // Runs on the last tick of each 600, and only when the physics steps.
        if (physicsStep && ticks % 600 == 599) {
            // Past 1024 pieces every unanchored piece dies, leaving only the walls.
            if (physics.pieces.size() > 1024)
                for (MatterPiece& piece : physics.pieces)
                    if (!piece.anchored)
                        piece.alive = false;
            // Bonds to matter are dropped on every clean-up, whether or not any piece died.
            std::erase_if(ecology.bonds, [](BioBond const& b) { return b.toMatter; });
            physics.compactHistory();
        }
        ++ticks;
    }

    void tick()
    {
        beforeUpdate();
        update();
        if (physicsStep)
            physicsAndContacts();
        afterStep();
    }
};

// Every bit of every organism's motion state, folded into one number.
inline std::uint64_t motionDigest(Ecology const& ecology)
{
    // The FNV-1a 64-bit offset basis and prime, applied here to whole 64-bit words, not bytes.
    std::uint64_t h = 0xcbf29ce484222325u;
    auto mix = [&h](double v) {
        std::uint64_t bits;
        // Copying the raw bits makes −0.0 differ from 0.0 and tells NaN payloads apart.
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x100000001b3u;
    };
    for (Organism const& o : ecology.organisms) {
        h = (h ^ o.id) * 0x100000001b3u;
        h = (h ^ (o.alive ? 1u : 0u) ^ (o.grounded ? 2u : 0u)) * 0x100000001b3u;
        for (Vec3 v : {o.center, o.velocity, o.angularVelocity})
            mix(v.x), mix(v.y), mix(v.z);
        mix(o.orientation.w), mix(o.orientation.x), mix(o.orientation.y), mix(o.orientation.z);
        mix(o.health);
    }
    return h;
}

// The organisms' motion state, as motionDigest folds it, and every bit of
// every matter piece's pose, motion and flags.
inline std::uint64_t worldDigest(Ecology const& ecology, Physics const& physics)
{
    std::uint64_t h = motionDigest(ecology);
    auto mix = [&h](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 0x100000001b3u;
    };
    for (MatterPiece const& p : physics.pieces) {
        // The alive and supported flags are XORed into bits 30 and 31 along with the piece id.
        h = (h ^ p.id ^ (p.alive ? 1u << 30 : 0u) ^ (p.supported ? 1u << 31 : 0u)) * 0x100000001b3u;
        for (Vec3 v : {p.center, p.velocity, p.angularVelocity})
            mix(v.x), mix(v.y), mix(v.z);
        mix(p.orientation.w), mix(p.orientation.x), mix(p.orientation.y), mix(p.orientation.z);
    }
    return h;
}

// Lays `count` loose cubes of 0.5 to 0.9 m, axis-aligned and apart, at
// places drawn from `seed` on the inner floor of an unturned container (the
// plane y = 0 within 24 m of the vertical axis): the remains of about an
// hour of a laboratory run. Fewer when the floor has no room left.
inline void layLooseCubes(Physics& physics, std::size_t count, std::uint32_t seed)
{
    std::size_t const first = physics.pieces.size();
    // At most 64 · count draws, so a crowded floor ends the loop with fewer cubes.
    for (std::uint32_t draw = 0; physics.pieces.size() - first < count && draw < 64 * count; ++draw) {
        std::uint32_t const base = hash32(seed + 3u * draw);
        double const half = 0.25 + 0.2 * randomUnit(base);
        // Keeps each cube at least 1 cm from the inner walls at ±24 m.
        double const reach = 24.0 - half - 0.01;
        // Each draw uses three consecutive hash inputs for size, x and z; y = half rests the cube
        // on the floor.
        Vec3 const at{(2.0 * randomUnit(base + 1u) - 1.0) * reach, half, (2.0 * randomUnit(base + 2u) - 1.0) * reach};
        bool free = true;
        for (std::size_t k = first; k < physics.pieces.size() && free; ++k) {
            MatterPiece const& other = physics.pieces[k];
            double const gap = half + other.halfExtents.x + 0.05;
            // Cubes are tested only against those laid in this call. A cube is free when its gap
            // to each of them exceeds both half-widths plus 5 cm along x or along z.
            free = std::fabs(other.center.x - at.x) > gap || std::fabs(other.center.z - at.z) > gap;
        }
        if (!free)
            continue;
        MatterPiece cube;
        cube.center = at;
        cube.halfExtents = {half, half, half};
        cube.color = {0.72, 0.73, 0.70};
        cube.bone = true;
        physics.add(cube);
    }
}

} // namespace vesk::testing
