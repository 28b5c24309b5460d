/*
 * Queues CollisionSound records into sounds, never adding past soundCap. emitSound handles a
 * single struck piece. slidingSounds handles at most slidingPerCheck awake assemblies that are
 * scraping or moving fast in one call. For both, pitch falls and duration is fixed or grows as the
 * sounding body gets bigger.
 */
#include <algorithm>
#include <cmath>

#include "physics/physics.h"

namespace vesk {

namespace {

constexpr std::size_t soundCap = 12;
constexpr std::size_t slidingPerCheck = 3;

} // namespace

void Physics::emitSound(MatterPiece const& piece, Vec3 position, double strength, bool fractured, double impulse)
{
    // Written so that an undefined strength is dropped with the faint ones.
    if (sounds.size() >= soundCap || !(strength >= 0.1)) return;
    Vec3 const h = piece.halfExtents;
    // s is the edge of a cube with the box's volume: half extents (1,1,1) give s = 2, pitch 600
    // and duration 0.32.
    double const s = std::cbrt(8.0 * h.x * h.y * h.z);
    CollisionSound sound;
    sound.position = position;
    sound.pitch = s > 0.25 ? std::clamp(1200.0 / s, 35.0, 3200.0) : 3200.0;
    sound.duration = std::clamp(0.07 * s + 0.18, 0.2, 1.8);
    sound.strength = strength;
    sound.fractured = fractured;
    // A non-positive impulse is replaced by sqrt(2·mass·strength), the momentum of a body of that
    // mass carrying strength as kinetic energy.
    sound.impulse = impulse > 0.0 ? impulse : std::sqrt(2.0 * piece.mass * strength);
    sound.kind = 0;
    sounds.push_back(sound);
}

void Physics::slidingSounds()
{
    std::size_t appended = 0;
    for (std::size_t i = 0; i < assemblies.size() && appended < slidingPerCheck; ++i) {
        Assembly const& assembly = assemblies[i];
        if (assembly.asleep || assembly.members.empty()) continue;
        double const mass = assembly.mass;
        double const speed = length(assembly.velocity);
        double const friction = i < contactRecords.size() ? contactRecords[i].frictionSum : 0.0;
        std::int32_t kind = 0;
        double strength = 0.0;
        // A friction sum of 2 or more gives kind 1 with the friction as strength. Otherwise, a
        // speed of 8 or more may give kind 2. Anything else stays silent.
        if (friction >= 2.0) {
            kind = 1;
            strength = friction;
        } else if (speed >= 8.0) {
            // The kinetic energy drag takes in 0.1 s.
            double const loss = 0.5 * mass * speed * speed * (1.0 - std::exp(-0.2 * linearDrag));
            if (loss >= 2.0) {
                kind = 2;
                strength = loss;
            }
        }
        if (kind == 0 || sounds.size() >= soundCap) continue;
        // s is the cube root of the mass in units of 1200: 9600 kg gives s = 2 and pitch 250.
        double const s = std::cbrt(mass / 1200.0);
        CollisionSound sound;
        sound.position = pieces[assembly.members.front() - 1].center;
        sound.pitch = s > 0.2 ? std::clamp(500.0 / s, 40.0, 1600.0) : 1600.0;
        sound.strength = strength;
        sound.duration = 0.13;
        sound.fractured = false;
        sound.impulse = 0.05 * std::sqrt(2.0 * mass * strength);
        sound.kind = kind;
        sounds.push_back(sound);
        ++appended;
    }
}

} // namespace vesk
