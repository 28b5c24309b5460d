/*
 * Maps a client pixel to a ray from the camera and selects the nearest live block it hits.
 * pickDirection rebuilds the projection from the view basis and window sizes stored in State. pick
 * traces that ray against each live block's polyhedron and keeps the smallest hit distance.
 */
#include "app/picking.h"

#include <algorithm>

#include "app/state.h"
#include "lab/lab.h"
#include "physics/polyhedron.h"

namespace ombrel {

vesk::Vec3 pickDirection(int x, int y)
{
    State const& s = state();
    // The viewport starts right of the 362-pixel panel and below the
    // 112-pixel top band, as the renderer projects.
    double const f = 0.9 * std::min(s.width - 362, s.sceneBottom - 112);
    double const cx = (s.width + 362) * 0.5;
    double const cy = (s.sceneBottom + 112) * 0.5;
    // With those sizes the centre is (862, 512), so that pixel gives u = v = 0 and the ray points
    // along viewForward.
    double const u = (x - cx) / f;
    double const v = (cy - y) / f;
    vesk::Vec3 const direction = s.viewForward + u * s.viewRight + v * s.viewUp;
    double const size = vesk::length(direction);
    return size > 1e-9 ? direction / size : vesk::Vec3{};
}

void pick(int x, int y)
{
    State& s = state();
    // 0 stands for no selection and is kept when nothing is hit.
    s.selectedBlock = 0;
    vesk::Vec3 const direction = pickDirection(x, y);
    double best = 1e9;
    for (vesk::Organism const& o : s.lab->ecology.organisms) {
        if (!o.alive || o.kind != vesk::LifeKind::Block)
            continue;
        double const t = vesk::tracePolyhedron(s.camera, direction, vesk::Ecology::body(o), 1000.0);
        // Only hits from 0 up to, but not including, 1000 count. On equal distances the earlier
        // organism wins.
        if (t >= 0.0 && t < 1000.0 && t < best) {
            best = t;
            s.selectedBlock = o.id;
        }
    }
}

} // namespace ombrel
