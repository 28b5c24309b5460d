/*
 * Runs the motion window. beginWeaponImpact opens 10 s of world time in which bodies move, and
 * expireMotion freezes everything once that time passes. While frozen, a pending freeze set by a
 * push ends that push's brief motion.
 */
#include <cmath>

#include "physics/physics.h"

namespace vesk {

void Physics::freezeAll()
{
    for (Assembly& assembly : assemblies) {
        assembly.asleep = true;
        assembly.velocity = {};
        assembly.angularVelocity = {};
    }
    for (MatterPiece& piece : pieces) {
        piece.asleep = true;
        piece.velocity = {};
        piece.angularVelocity = {};
    }
    frozen = true;
    pendingFreeze = false;
    sessionFresh = false; // every body changed: the next impact refreshes in full
    lastFreezeTime = motionDeadline; // also for the re-freeze after a pending push
}

void Physics::expireMotion()
{
    // The 1e-9 slack counts a deadline reached up to rounding.
    double const limit = time + 1e-9;
    if (!frozen) {
        if (motionDeadline <= limit) freezeAll();
    } else if (pendingFreeze && pendingFreezeTime <= limit) {
        freezeAll();
    }
}

void Physics::stopMotion() { freezeAll(); }

void Physics::beginWeaponImpact()
{
    // A freeze already due is carried out before the window reopens.
    expireMotion();
    frozen = false;
    motionDeadline = time + 10.0;
}

void Physics::setGravity(Vec3 value)
{
    if (std::isfinite(length(value))) gravity = value;
}

} // namespace vesk
