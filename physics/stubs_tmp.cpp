/*
 * Gives these Physics members bodies that do nothing, except that step still empties
 * externalImpulses.
 */
#include "physics/physics.h"

namespace vesk {

void Physics::step(double) { externalImpulses.clear(); }
void Physics::setGravity(Vec3) {}
void Physics::applyAssemblyImpulse(int, Vec3, Vec3, bool) {}
void Physics::updateMembers(Assembly&, Vec3, Quaternion) {}
void Physics::contactImpulse(std::uint32_t, Vec3, Vec3) {}
void Physics::expireMotion() {}
void Physics::stopMotion() {}
void Physics::beginWeaponImpact() {}
void Physics::emitSound(MatterPiece const&, Vec3, double, bool, double) {}

} // namespace vesk
