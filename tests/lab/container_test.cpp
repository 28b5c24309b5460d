/*
 * Tests the laboratory's rotating container: how its angle advances each tick, how the tilt sets
 * the rotation axis, where updateBox places the six anchored walls and how fast they move, and how
 * contains and confine treat boxes near, across or beyond the walls. Every test shares one static
 * Lab. SetUp restores default settings and resets it, and turn then sets tilt, angle and spin
 * before placing the walls. The replaced global operator new counts allocations, so one test can
 * show that confine allocates nothing. Helpers build boxes in the container's own frame around K
 * and read confined organisms and pieces back.
 */
#include "lab/container.h"
#include "lab/lab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <limits>
#include <numbers>
#include <vector>

namespace {
// Raised by every call of the replaced operator new below; tests compare it before and after a
// call and never read its absolute value.
std::size_t allocations = 0;
} // namespace

// Counts the allocations of the whole program, so a test can show that a
// pass allocates nothing.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, which would be taken for failure and throw; asking for one byte
    // lets a zero-size request succeed with a distinct pointer.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
// Both deletes release with free because every block came from malloc; the sized form ignores its
// size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using ombrel::Lab;
using vesk::Polyhedron;
using vesk::Quaternion;
using vesk::Vec3;

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Centre of the container in the lab frame; wall centres, box centres and wall velocities below
// are all taken as offsets from it.
Vec3 const K{0.0, 24.0, 0.0};

// Checks each component separately so a failure names the axis; callers loosen the 1e-12 default
// where velocities grow large.
void expectNear(Vec3 a, Vec3 b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Rotation of v by angle about the unit axis a, by Rodrigues' formula.
Vec3 rodrigues(Vec3 v, Vec3 a, double angle)
{
    double const c = std::cos(angle);
    double const s = std::sin(angle);
    return v * c + vesk::cross(a, v) * s + a * (vesk::dot(a, v) * (1.0 - c));
}

// One laboratory for the whole file: construction builds the planet model.
class Container : public ::testing::Test {
protected:
    // Created once and deleted in TearDownTestSuite; because every test reuses this object, none
    // may rely on state that another test left behind.
    static void SetUpTestSuite() { lab = new Lab; }
    static void TearDownTestSuite()
    {
        delete lab;
        lab = nullptr;
    }
    void SetUp() override
    {
        // Defaults first, then reset, so each test starts with only the six walls in the pieces
        // list, which is why later tests index extra pieces from 6.
        lab->settings = ombrel::Settings{};
        lab->reset(false);
    }

    // The container at tilt, angle and spin, walls placed.
    void turn(double tilt, double angle, double spin)
    {
        lab->settings.axisTilt = tilt;
        lab->settings.boxSpin = spin;
        // The angle is written straight to boxAngle, not advanced through turnedAngle, so a test
        // can place the container at any angle; updateBox then derives wall poses and velocities
        // from these three values.
        lab->boxAngle = angle;
        lab->updateBox();
    }

    static Lab* lab;
};

Lab* Container::lab = nullptr;

TEST_F(Container, OneTickTurnsBySpinAndAFullTurnPerTickKeepsTheAngle)
{
    // turnedAngle adds spin × pi / 10800 radians and wraps; 21600 is then exactly 2 pi, so the
    // result is the input reduced by std::remainder, e.g. -3 stays -3.
    for (double angle : {0.0, 1.0, -3.0, pi}) {
        SCOPED_TRACE(angle);
        double const kept = ombrel::turnedAngle(angle, 21600.0);
        EXPECT_NEAR(kept, std::remainder(angle, 2 * pi), 1e-15);
        EXPECT_NEAR(ombrel::turnedAngle(angle, 21600.0 + 5.0), ombrel::turnedAngle(angle, 5.0), 1e-15);
    }
    // 5 pi / 10800 is 5 × (pi / 180) / 60: one tick turns by a sixtieth of the 5 pi / 180 rad/s
    // that the same spin gives the walls as angular velocity.
    EXPECT_DOUBLE_EQ(ombrel::turnedAngle(0.0, 5.0), 5.0 * pi / 10800.0);
    EXPECT_DOUBLE_EQ(ombrel::turnedAngle(0.0, -5.0), -5.0 * pi / 10800.0);
    // The angle stays in [-pi, pi] going either way.
    double a = 3.1;
    // Starting near ±pi and stepping a third of a turn (7200 gives 2 pi / 3) a hundred times
    // forces wraps in both directions.
    double b = -3.1;
    for (int i = 0; i < 100; ++i) {
        a = ombrel::turnedAngle(a, 7200.0);
        b = ombrel::turnedAngle(b, -7200.0);
        ASSERT_LE(std::abs(a), pi);
        ASSERT_LE(std::abs(b), pi);
    }
}

TEST_F(Container, FullSpinPerTickStillMovesTheWalls)
{
    // 21600 leaves the angle unchanged per tick, yet the walls must still get 21600 × pi / 180 =
    // 120 pi rad/s about the untilted y axis.
    turn(0.0, 0.0, 21600.0);
    Vec3 const omega{0.0, 120.0 * pi, 0.0};
    for (std::size_t i = 0; i < 6; ++i) {
        vesk::MatterPiece const& wall = lab->physics.pieces[i];
        expectNear(wall.angularVelocity, omega);
        // Each wall moves as a point of a rigid body turning about K; the looser tolerance allows
        // for speeds near 10^4.
        expectNear(wall.velocity, vesk::cross(omega, wall.center - K), 1e-9);
    }
    // The -X side at (-25, 24, 0) moves towards +Z at 120 pi x 25 m/s.
    EXPECT_NEAR(lab->physics.pieces[2].velocity.z, 3000.0 * pi, 1e-9);
}

TEST_F(Container, TiltTurnsTheAxisFromUpTowardsX)
{
    struct Case {
        double tilt;
        Vec3 axis;
    };
    // Tilt in degrees turns the axis from +Y towards +X, giving (sin tilt, cos tilt, 0): 30 gives
    // (0.5, √3/2, 0), while 450, 360 and -180 check wrapping outside [0, 360).
    Case const cases[] = {
        {0, {0, 1, 0}},     {90, {1, 0, 0}},  {450, {1, 0, 0}},   {180, {0, -1, 0}},
        {-90, {-1, 0, 0}},  {360, {0, 1, 0}}, {30, {0.5, std::sqrt(3.0) / 2, 0}}, {-180, {0, -1, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.tilt);
        lab->settings.axisTilt = c.tilt;
        expectNear(lab->rotationAxis(), c.axis, 1e-15);
        // The rotation turns about that axis.
        lab->boxAngle = 0.7;
        Quaternion const q = lab->boxRotation();
        expectNear(q.rotate({0.3, -1.0, 2.0}), rodrigues({0.3, -1.0, 2.0}, c.axis, 0.7), 1e-14);
    }
}

TEST_F(Container, WallPosesAndVelocitiesAtTilt30AndAngle1)
{
    // Tilt 30 and spin 5 give omega = axis × 5 pi / 180 rad/s, and each wall centre is its
    // box-frame centre turned 1 radian about the axis, then shifted by K.
    turn(30.0, 1.0, 5.0);
    Vec3 const axis{0.5, std::sqrt(3.0) / 2.0, 0.0};
    Vec3 const omega = axis * (5.0 * pi / 180.0);
    struct Wall {
        Vec3 center, halfExtents;
    };
    // Box-frame layout in pieces order: floor and ceiling at y = ∓25, then the ∓x and ∓z sides,
    // each 1 m half-thick so its inner face lies at ±24. The floor and ceiling reach 26 to cover
    // the sides' ends, and the z walls are 24 wide so they fit between the x walls.
    Wall const walls[] = {
        {{0, -25, 0}, {26, 1, 26}}, {{0, 25, 0}, {26, 1, 26}}, {{-25, 0, 0}, {1, 24, 26}},
        {{25, 0, 0}, {1, 24, 26}},  {{0, 0, -25}, {24, 24, 1}}, {{0, 0, 25}, {24, 24, 1}},
    };
    ASSERT_EQ(lab->physics.pieces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        vesk::MatterPiece const& wall = lab->physics.pieces[i];
        Vec3 const r = rodrigues(walls[i].center, axis, 1.0);
        expectNear(wall.center, K + r);
        EXPECT_EQ(wall.halfExtents, walls[i].halfExtents);
        expectNear(wall.angularVelocity, omega, 1e-15);
        expectNear(wall.velocity, vesk::cross(omega, r));
        // The wall's own axes are the container's.
        expectNear(wall.orientation.rotate({1, 0, 0}), rodrigues({1, 0, 0}, axis, 1.0), 1e-15);
        expectNear(wall.orientation.rotate({0, 0, 1}), rodrigues({0, 0, 1}, axis, 1.0), 1e-15);
        EXPECT_TRUE(wall.anchored);
        // Ids run 1 to 6 in table order; the next added piece gets 7, as
        // KilledPieceStaysWhereItDied asserts.
        EXPECT_EQ(wall.id, i + 1);
    }
    // EXPECT_EQ allows no rounding: the deadline must be exactly ten time units after the current
    // physics time.
    EXPECT_EQ(lab->physics.motionDeadline, lab->physics.time + 10.0);
}

TEST_F(Container, ZeroSpinGivesStillWalls)
{
    // Zero spin must give exact zeros at any tilt and angle, not tiny residues from cross
    // products.
    turn(45.0, 2.0, 0.0);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(lab->physics.pieces[i].velocity, (Vec3{0, 0, 0}));
        EXPECT_EQ(lab->physics.pieces[i].angularVelocity, (Vec3{0, 0, 0}));
    }
}

TEST_F(Container, UpdateBoxTouchesOnlyTheWallsThatExist)
{
    // With fewer than six pieces, updateBox must leave the size unchanged and write nothing past
    // the end; an empty list stays empty.
    lab->physics.pieces.resize(3);
    turn(0.0, 0.5, 5.0);
    ASSERT_EQ(lab->physics.pieces.size(), 3u);
    lab->physics.pieces.clear();
    turn(0.0, 0.5, 5.0);
    EXPECT_TRUE(lab->physics.pieces.empty());
}

// A box of half size h centred at the box-frame point c of the container.
Polyhedron boxAt(Lab const& lab, Vec3 c, Vec3 h)
{
    Polyhedron box;
    Quaternion const q = lab.boxRotation();
    // The box takes the container's orientation, so its half extents lie along the container's
    // axes and c is an offset from K in the turned frame.
    box.center = K + q.rotate(c);
    box.halfExtents = h;
    box.orientation = q;
    return box;
}

TEST_F(Container, ContainsAcceptsWithinTheToleranceOnly)
{
    struct Case {
        char const* name;
        double reach; // greatest box-frame coordinate of the box
        bool inside;
    };
    // A box with half size 0.5, centred at reach − 0.5 on one axis, has its outer face at reach.
    // The inner wall face is at 24, so contains accepts an overshoot of 5e-8 and rejects one of
    // 1e-6.
    Case const cases[] = {
        {"touching a wall", 24.0, true},
        {"overshooting by 5e-8", 24.0 + 5e-8, true},
        {"overshooting by 1e-6", 24.0 + 1e-6, false},
        {"overshooting by 1", 25.0, false},
    };
    for (double tilt : {0.0, 90.0}) {
        turn(tilt, 0.0, 5.0);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            for (int axis = 0; axis < 3; ++axis) {
                for (double sign : {1.0, -1.0}) {
                    Vec3 centre{};
                    double const offset = sign * (c.reach - 0.5);
                    (axis == 0 ? centre.x : axis == 1 ? centre.y : centre.z) = offset;
                    EXPECT_EQ(lab->contains(boxAt(*lab, centre, {0.5, 0.5, 0.5})), c.inside)
                        << "axis " << axis << " sign " << sign;
                }
            }
        }
    }
    // With the container turned, a box inside it is tested in its frame.
    turn(30.0, 1.0, 5.0);
    // The corner box at (24, −24, 24) in the box frame fits when it turns with the container. With
    // identity orientation, the same centre and size must be rejected, so contains must use the
    // box's own orientation.
    EXPECT_TRUE(lab->contains(boxAt(*lab, {23.5, -23.5, 23.5}, {0.5, 0.5, 0.5})));
    Polyhedron unturned = boxAt(*lab, {23.5, -23.5, 23.5}, {0.5, 0.5, 0.5});
    unturned.orientation = {};
    EXPECT_FALSE(lab->contains(unturned));

    // NaN compares false with everything; these checks require that boxes with NaN or infinite
    // sizes and centres give false, not true.
    Polyhedron bad = boxAt(*lab, {0, 0, 0}, {0.5, 0.5, 0.5});
    bad.halfExtents.z = nan;
    EXPECT_FALSE(lab->contains(bad));
    bad.halfExtents.z = inf;
    EXPECT_FALSE(lab->contains(bad));
    bad = boxAt(*lab, {0, 0, 0}, {0.5, 0.5, 0.5});
    bad.center.x = nan;
    EXPECT_FALSE(lab->contains(bad));
}

// What confineOne reads back: whether the entry lived, and its lab-frame centre and velocity.
struct Outcome {
    bool alive;
    Vec3 center;
    Vec3 velocity;
};

enum class As { Organism, Piece };

// Orientation is never written by confinement, NaN included.
void expectSameBits(Quaternion a, Quaternion b) { EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0); }

// Confines one box, as an organism or as a loose piece, and reads it back.
Outcome confineOne(Lab& lab, Polyhedron const& box, As as)
{
    // Clears organisms and trims pieces back to the six walls, so the box under test is the only
    // loose entry, either organism 0 or piece 6.
    lab.ecology.organisms.clear();
    lab.physics.pieces.resize(6);
    if (as == As::Organism) {
        vesk::Organism o;
        o.center = box.center;
        o.halfExtents = box.halfExtents;
        o.orientation = box.orientation;
        o.velocity = box.velocity;
        // A marker angular velocity that confine must leave untouched, whatever it does to centre
        // and velocity.
        o.angularVelocity = {0.25, 0.5, 0.75};
        lab.ecology.organisms.push_back(o);
        lab.confine();
        vesk::Organism const& r = lab.ecology.organisms[0];
        expectSameBits(r.orientation, box.orientation);
        EXPECT_EQ(r.angularVelocity, (Vec3{0.25, 0.5, 0.75}));
        return {r.alive, r.center, r.velocity};
    }
    vesk::MatterPiece piece;
    // Copies the whole Polyhedron part, velocity included, into the piece; id 7 follows the walls'
    // ids 1 to 6.
    static_cast<Polyhedron&>(piece) = box;
    piece.angularVelocity = {0.25, 0.5, 0.75};
    piece.id = 7;
    lab.physics.pieces.push_back(piece);
    // Cleared first so the check below sees only what confine itself sets.
    lab.physics.topologyDirty = false;
    lab.confine();
    vesk::MatterPiece const& r = lab.physics.pieces[6];
    expectSameBits(r.orientation, box.orientation);
    EXPECT_EQ(r.angularVelocity, (Vec3{0.25, 0.5, 0.75}));
    // A kill must reach the physics world's assemblies before its next step.
    EXPECT_EQ(lab.physics.topologyDirty, !r.alive);
    return {r.alive, r.center, r.velocity};
}

TEST_F(Container, ConfinementTable)
{
    // Bit flags naming the box axes whose velocity relative to the walls confine should zero.
    constexpr int X = 1, Y = 2, Z = 4;
    struct Case {
        char const* name;
        double tilt, angle, spin;
        Vec3 center;   // box frame
        Vec3 half;
        Vec3 velocity; // box frame, relative to the walls at the centre
        bool alive;
        Vec3 pushedCenter; // box frame
        int stopped;       // box axes whose relative velocity is taken away
    };
    // Below the floor, centre y −24 with half 0.5 reaches −24.5, so the box is pushed up to −23.5
    // against the face at −24; a downward relative y velocity stops and an upward one stays. In
    // the corner case, half 1 moves the box from (24.25, 30, −24.5) to (23, 23, −23). A half
    // length of 24 fills the 48 m interior exactly; 24.000001, or a half height of 30, cannot fit
    // and dies.
    Case const cases[] = {
        {"inside stays", 0, 0, 5, {3, -10, 2}, {0.5, 0.5, 0.5}, {1, -2, 3}, true, {3, -10, 2}, 0},
        {"0.5 m below the floor, moving down", 0, 0, 0, {3, -24, 2}, {0.5, 0.5, 0.5}, {1, -2, 0.5}, true,
         {3, -23.5, 2}, Y},
        {"0.5 m below the floor, moving up", 0, 0, 0, {3, -24, 2}, {0.5, 0.5, 0.5}, {1, 2, 0.5}, true,
         {3, -23.5, 2}, 0},
        {"below the floor of a turning container", 0, 0.3, 5, {3, -24, 2}, {0.5, 0.5, 0.5}, {1, -2, 0.5}, true,
         {3, -23.5, 2}, Y},
        {"turned container pushes along its own axis", 60, 1.2, 5, {-6, -24, 10}, {0.5, 0.5, 0.5}, {-1, -3, 2},
         true, {-6, -23.5, 10}, Y},
        {"through a corner, moving out", 30, -2, 5, {24.25, 30, -24.5}, {1, 1, 1}, {2, 1, -3}, true,
         {23, 23, -23}, X | Y | Z},
        {"through a corner, moving in", 30, -2, 5, {24.25, 30, -24.5}, {1, 1, 1}, {-2, -1, 3}, true,
         {23, 23, -23}, 0},
        {"exactly 48 m long fits", 0, 0, 5, {0.5, 0, 0}, {24, 0.5, 0.5}, {1, 0, 0}, true, {0, 0, 0}, X},
        {"48 m long, turned, fits", 90, 2.5, 5, {-3, 5, 0}, {24, 0.5, 0.5}, {0, 1, 0}, true, {0, 5, 0}, 0},
        {"longer than 48 m dies", 0, 0, 5, {0, 0, 0}, {24.000001, 0.5, 0.5}, {0, 0, 0}, false, {}, 0},
        {"spanning opposite walls dies", 45, 1, 5, {0, 0, 0}, {0.5, 30, 0.5}, {0, 0, 0}, false, {}, 0},
    };
    for (Case const& c : cases) {
        for (As as : {As::Organism, As::Piece}) {
            SCOPED_TRACE(std::string(c.name) + (as == As::Organism ? " (organism)" : " (piece)"));
            turn(c.tilt, c.angle, c.spin);
            Quaternion const q = lab->boxRotation();
            // omega is rebuilt from rotationAxis and spin here, so the expected wall velocity is
            // not copied from the box state under test.
            Vec3 const omega = lab->rotationAxis() * (c.spin * pi / 180.0);
            Polyhedron box = boxAt(*lab, c.center, c.half);
            // Case velocities are relative to the walls at the box centre: the wall's own velocity
            // there is added, and the relative part is turned from the box frame into the lab
            // frame.
            box.velocity = vesk::cross(omega, box.center - K) + q.rotate(c.velocity);
            Outcome const out = confineOne(*lab, box, as);
            ASSERT_EQ(out.alive, c.alive);
            if (!c.alive)
                continue;
            expectNear(out.center, K + q.rotate(c.pushedCenter));
            // Relative to the walls at the new centre, in the box frame: the
            // stopped axes lose their part, the others keep it.
            Vec3 const wall = vesk::cross(omega, out.center - K);
            Vec3 u = q.conjugate().rotate(box.velocity - wall);
            if (c.stopped & X)
                u.x = 0;
            if (c.stopped & Y)
                u.y = 0;
            if (c.stopped & Z)
                u.z = 0;
            expectNear(out.velocity, wall + q.rotate(u));
            // With no spin the walls are still, so the kept box-frame components must equal the
            // case's input.
            if (c.spin == 0)
                expectNear(q.conjugate().rotate(out.velocity),
                           {c.stopped & X ? 0 : c.velocity.x, c.stopped & Y ? 0 : c.velocity.y,
                            c.stopped & Z ? 0 : c.velocity.z});
        }
    }
    // A box exactly 48 m long ends exactly centred.
    turn(0.0, 0.0, 5.0);
    // A 48 m box starting 0.5 off centre must land on K exactly, with no rounding margin.
    EXPECT_EQ(confineOne(*lab, boxAt(*lab, {0.5, 0, 0}, {24, 0.5, 0.5}), As::Piece).center, K);
}

TEST_F(Container, AnchoredPiecesStayPut)
{
    // Anchored pieces are skipped: one far outside and one with a NaN centre keep their place,
    // velocity and life, and the topology is not marked dirty.
    turn(20.0, 0.4, 5.0);
    vesk::MatterPiece outside;
    outside.center = {100, -50, 3};
    outside.halfExtents = {40, 40, 40};
    outside.velocity = {5, 6, 7};
    outside.anchored = true;
    vesk::MatterPiece nanPiece = outside;
    nanPiece.center.x = nan;
    lab->physics.pieces.push_back(outside);
    lab->physics.pieces.push_back(nanPiece);
    lab->physics.topologyDirty = false;
    lab->confine();
    EXPECT_TRUE(lab->physics.pieces[6].alive);
    EXPECT_EQ(lab->physics.pieces[6].center, outside.center);
    EXPECT_EQ(lab->physics.pieces[6].velocity, outside.velocity);
    EXPECT_TRUE(lab->physics.pieces[7].alive);
    EXPECT_FALSE(lab->physics.topologyDirty);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_TRUE(lab->physics.pieces[i].alive);
}

TEST_F(Container, DeadEntriesAreLeftAlone)
{
    // Entries already dead are skipped even far outside the walls; no new kill happens, so
    // topologyDirty stays false.
    vesk::Organism o;
    o.center = {1000, 1000, 1000};
    o.halfExtents = {0.5, 0.5, 0.5};
    o.alive = false;
    lab->ecology.organisms.push_back(o);
    vesk::MatterPiece piece;
    piece.center = {1000, 1000, 1000};
    piece.alive = false;
    lab->physics.pieces.push_back(piece);
    lab->physics.topologyDirty = false;
    lab->confine();
    EXPECT_EQ(lab->ecology.organisms[0].center, o.center);
    EXPECT_EQ(lab->physics.pieces[6].center, piece.center);
    EXPECT_FALSE(lab->physics.topologyDirty);
}

// Whatever is not finite cannot be placed inside: it dies rather than living
// on with a NaN centre.
TEST_F(Container, NonFiniteBoxesDie)
{
    // Each case runs at tilt 0 and at tilt 30, as an organism and as a piece; a NaN orientation
    // must kill even with a finite centre and size.
    struct Case {
        char const* name;
        Vec3 center;
        Vec3 half;
        Quaternion orientation;
    };
    Case const cases[] = {
        {"NaN centre", {nan, 10, 0}, {0.5, 0.5, 0.5}, {}},
        {"infinite centre", {0, inf, 0}, {0.5, 0.5, 0.5}, {}},
        {"negative infinite centre", {0, 10, -inf}, {0.5, 0.5, 0.5}, {}},
        {"NaN half extent", {0, 10, 0}, {0.5, nan, 0.5}, {}},
        {"infinite half extent", {0, 10, 0}, {inf, 0.5, 0.5}, {}},
        {"NaN orientation", {0, 10, 0}, {0.5, 0.5, 0.5}, {nan, 0, 0, 0}},
    };
    for (double tilt : {0.0, 30.0}) {
        turn(tilt, 0.5, 5.0);
        for (Case const& c : cases) {
            for (As as : {As::Organism, As::Piece}) {
                SCOPED_TRACE(std::string(c.name) + (as == As::Organism ? " (organism)" : " (piece)"));
                Polyhedron box;
                box.center = c.center;
                box.halfExtents = c.half;
                box.orientation = c.orientation;
                EXPECT_FALSE(confineOne(*lab, box, as).alive);
            }
        }
    }
}

vesk::MatterPiece loosePiece(Vec3 center)
{
    vesk::MatterPiece piece;
    piece.center = center;
    piece.halfExtents = {0.5, 0.5, 0.5};
    return piece;
}

// The physics world must not move a piece that confinement just killed.
TEST_F(Container, KilledPieceStaysWhereItDied)
{
    turn(0.0, 0.0, 5.0);
    vesk::MatterPiece piece;
    piece.center = {0, 10, 0};
    piece.halfExtents = {0.5, 0.5, 0.5};
    // refreshTopology runs while the piece is still alive, so the kill below comes after the
    // topology was last built.
    ASSERT_EQ(lab->physics.add(piece), 7u);
    lab->physics.refreshTopology();
    // The NaN half extent makes confine kill the piece; at 3 m/s along z it would move 0.05 m in
    // the 1/60 s step if the step moved dead pieces.
    lab->physics.pieces[6].halfExtents.y = nan;
    lab->physics.pieces[6].velocity = {0, 0, 3};
    lab->confine();
    ASSERT_FALSE(lab->physics.pieces[6].alive);
    lab->physics.step(1.0 / 60.0);
    EXPECT_EQ(lab->physics.pieces[6].center, (Vec3{0, 10, 0}));
}

// Confinement runs twice a tick over every organism and piece.
TEST_F(Container, ConfinementAllocatesNothing)
{
    turn(30.0, 1.0, 5.0);
    // Fifty organisms and fifty loose pieces, many outside the walls, so the counted call pushes,
    // stops and kills; organism 3 (NaN size) and piece 9 (half length 60) must die.
    for (int i = 0; i < 50; ++i) {
        vesk::Organism o;
        o.center = {i * 1.0 - 25.0, 0.2 * i, 40.0 - i};
        o.halfExtents = {0.5, 0.5, 0.5};
        o.velocity = {1, -2, 3};
        lab->ecology.organisms.push_back(o);
        lab->physics.add(loosePiece(o.center));
    }
    lab->ecology.organisms[3].halfExtents.x = nan;
    lab->physics.pieces[9].halfExtents.x = 60;
    // Counting starts once every vector is filled, so only allocations made inside confine would
    // raise the count.
    std::size_t const before = allocations;
    lab->confine();
    EXPECT_EQ(allocations, before);
    EXPECT_FALSE(lab->ecology.organisms[3].alive);
    EXPECT_FALSE(lab->physics.pieces[9].alive);
}

} // namespace
