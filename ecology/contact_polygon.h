#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "physics/vec3.h"

namespace vesk {

// A convex polygon in a face frame (x, y in the face plane, z along its
// normal), clipped one half-space at a time. Clipping interpolates all three
// coordinates, so later planes see where the cut corners really lie.
class ContactPolygon {
public:
    // A quadrilateral clipped by six planes never exceeds ten corners.
    static constexpr std::size_t capacity = 16;

    void push(Vec3 p)
    {
        if (count_ < capacity)
            points_[count_++] = p;
    }

    std::size_t size() const { return count_; }
    Vec3 operator[](std::size_t i) const { return points_[i]; }

    // Keeps the part where distance(p) >= 0: each edge, walked from the last
    // corner round to it, adds its crossing point when its ends lie on
    // different sides, and every end inside is kept.
    template <class Distance>
    void clip(Distance distance)
    {
        if (count_ == 0)
            return;
        std::array<Vec3, capacity> out;
        std::size_t n = 0;
        Vec3 previous = points_[count_ - 1];
        double dPrevious = distance(previous);
        for (std::size_t i = 0; i < count_; ++i) {
            Vec3 const current = points_[i];
            double const dCurrent = distance(current);
            bool const inPrevious = dPrevious >= 0.0;
            bool const inCurrent = dCurrent >= 0.0;
            if (inPrevious != inCurrent && n < capacity) {
                double const t = dPrevious / (dPrevious - dCurrent);
                out[n++] = previous + t * (current - previous);
            }
            if (inCurrent && n < capacity)
                out[n++] = current;
            previous = current;
            dPrevious = dCurrent;
        }
        points_ = out;
        count_ = n;
    }

    // Area of the projection onto the face plane (shoelace formula).
    double area() const
    {
        if (count_ < 3)
            return 0.0;
        double sum = 0.0;
        for (std::size_t i = 0; i < count_; ++i) {
            Vec3 const p = points_[i];
            Vec3 const q = points_[(i + 1) % count_];
            sum += p.x * q.y - p.y * q.x;
        }
        return std::fabs(0.5 * sum);
    }

private:
    std::array<Vec3, capacity> points_{};
    std::size_t count_ = 0;
};

} // namespace vesk
