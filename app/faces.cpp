/*
 * Prepares a frame's polygons without drawing them. `collectBox` moves a box's eight world corners
 * into camera space, clips each of its six quads against the near plane with `clipNear`, and
 * appends every face that keeps three to five finite points, shaded by its face index.
 * `projectFaces` later fills in each face's pixels and keeps keys only for faces whose bounds
 * reach the viewport, and `sortFaces` orders those keys from far to near. `clipLine` makes the
 * same near-plane cut for segments, and `channel` and `toColor` turn 0..1 colours into bytes.
 */
#include "app/faces.h"

#include <algorithm>
#include <cmath>

namespace ombrel {

using vesk::Vec3;

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

// Face 0 (-z) gets 0.58 and each later face 0.075 more, up to 0.955 for face 5 (-y), so a shade
// never brightens a colour.
double shade(int k) { return 0.58 + 0.075 * k; }

int clipNear(std::array<Vec3, 4> const& quad, std::array<Vec3, 8>& out)
{
    int count = 0;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        Vec3 const corner = quad[i];
        // Walks every edge from a corner to the next, wrapping the last corner back to the first.
        Vec3 const next = quad[(i + 1) % quad.size()];
        bool const inFront = corner.z >= nearPlane;
        bool const nextInFront = next.z >= nearPlane;
        // A corner exactly on the plane counts as in front.
        if (inFront)
            out[static_cast<std::size_t>(count++)] = corner;
        if (inFront != nextInFront) {
            // The two ends lie on opposite sides, so the denominator is never zero; with nearPlane
            // at 1, a corner z of 0 and a next z of 4, t = 1/4 = 0.25.
            double const t = (nearPlane - corner.z) / (next.z - corner.z);
            out[static_cast<std::size_t>(count++)] = corner + (next - corner) * t;
        }
    }
    return count;
}

void collectBox(std::vector<Face>& faces, View const& view, vesk::Polyhedron const& box, Vec3 color, bool highlight)
{
    std::array<Vec3, 8> const world = box.vertices();
    std::array<Vec3, 8> camera;
    for (std::size_t i = 0; i < world.size(); ++i)
        camera[i] = toCamera(view, world[i]);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        std::array<Vec3, 4> const quad{camera[corners[k][0]], camera[corners[k][1]], camera[corners[k][2]],
                                       camera[corners[k][3]]};
        std::array<Vec3, 8> clipped;
        int const count = clipNear(quad, clipped);
        // Fewer than three points means nothing of the face is in front; more than five would not
        // fit in Face::points.
        if (count < 3 || count > 5)
            continue;
        Face face;
        double sum = 0.0;
        bool ok = true;
        for (int i = 0; i < count; ++i) {
            Vec3 const p = clipped[static_cast<std::size_t>(i)];
            ok = ok && finite(p);
            face.points[static_cast<std::size_t>(i)] = p;
            sum += p.z;
        }
        if (!ok)
            continue;
        face.count = static_cast<std::uint8_t>(count);
        face.color = color * shade(static_cast<int>(k));
        face.depth = sum / count;
        face.highlight = highlight;
        // The index the face is about to take: FaceKey finds the face by it, and sortFaces breaks
        // depth ties with it.
        face.order = static_cast<std::uint32_t>(faces.size());
        faces.push_back(face);
    }
}

bool clipLine(Vec3& a, Vec3& b)
{
    if (!finite(a) || !finite(b))
        return false;
    bool const aInFront = a.z >= nearPlane;
    bool const bInFront = b.z >= nearPlane;
    if (!aInFront && !bInFront)
        return false;
    // Only the end that lies behind moves onto the plane; with both ends in front, nothing
    // changes.
    if (!aInFront) {
        double const t = (nearPlane - a.z) / (b.z - a.z);
        a = a + (b - a) * t;
    } else if (!bInFront) {
        double const t = (nearPlane - b.z) / (a.z - b.z);
        b = b + (a - b) * t;
    }
    // The moved end is checked again, because interpolation can leave a value that is not finite.
    return finite(a) && finite(b);
}

void projectFaces(std::vector<FaceKey>& keys, std::vector<Face>& faces, Projection const& projection,
                  platform::Rect viewport)
{
    keys.clear();
    for (Face& face : faces) {
        platform::Point const first = face.pixels[0] = project(projection, face.points[0]);
        int left = first.x, right = first.x, top = first.y, bottom = first.y;
        for (std::size_t i = 1; i < face.count; ++i) {
            platform::Point const p = face.pixels[i] = project(projection, face.points[i]);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // The left - 1 and top - 1 grow the bounds one pixel left and up, so a face whose outline
        // alone touches the viewport is still kept.
        if (right < viewport.left || left - 1 >= viewport.right || bottom < viewport.top || top - 1 >= viewport.bottom)
            continue;
        keys.push_back({face.depth, face.order});
    }
}

void sortFaces(std::vector<FaceKey>& keys)
{
    std::sort(keys.begin(), keys.end(), [](FaceKey const& a, FaceKey const& b) {
        // Greater depth comes first, so the painter draws far faces before near ones.
        if (a.depth != b.depth)
            return a.depth > b.depth;
        return a.order < b.order;
    });
}

std::uint8_t channel(double value)
{
    // Written as !(value >= 0) so that NaN also gives 0.
    if (!(value >= 0.0))
        return 0;
    if (value > 1.0)
        return 255;
    // Truncates: 0.5 gives 127, not 128.
    return static_cast<std::uint8_t>(value * 255.0);
}

platform::Color toColor(Vec3 color) { return {channel(color.x), channel(color.y), channel(color.z)}; }

} // namespace ombrel
