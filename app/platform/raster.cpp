#include "app/platform/raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ombrel::platform {

namespace {

// Products of two coordinate differences can pass 2^63 for corners far
// outside the image; there they are formed in 128 bits.
using Wide = __int128;

// floor(n / d) for d > 0, both below 2^52 in size (every denominator here
// is). There the quotient of the two doubles lies strictly between the
// same whole numbers as the exact one, or is that whole number, so its
// truncation is exact; a double division costs far less than an integer
// one, and small quotients (steep edges and lines) need neither.
std::int64_t floorDiv(std::int64_t n, std::int64_t d)
{
    if (n >= -d && n < d)
        return n < 0 ? -1 : 0;
    auto const q = static_cast<std::int64_t>(static_cast<double>(n) / static_cast<double>(d));
    return q * d > n ? q - 1 : q;
}

// The same for a numerator of any size; the quotients met here fit in 64
// bits.
std::int64_t floorDiv(Wide n, std::int64_t d)
{
    constexpr Wide exact = Wide{1} << 52;
    if (n > -exact && n < exact)
        return floorDiv(static_cast<std::int64_t>(n), d);
    Wide const q = n / d;
    return static_cast<std::int64_t>(n % d < 0 ? q - 1 : q);
}

// floor(n / D) for a power of two D: an arithmetic shift.
template <std::int64_t D>
std::int64_t floorDivBy(std::int64_t n)
{
    static_assert(D > 0 && (D & (D - 1)) == 0);
    return n >> std::countr_zero(static_cast<std::uint64_t>(D));
}

// A fraction q + rest / den stepped by a constant: the exact position of an
// edge or a line, one row or column at a time.
struct Stepper {
    std::int64_t q;
    std::int64_t rest; // in [0, den)
    std::int64_t den;
    std::int64_t stepQ;
    std::int64_t stepRest;

    void advance()
    {
        q += stepQ;
        rest += stepRest;
        if (rest >= den) {
            rest -= den;
            ++q;
        }
    }
};

// Starts at floor(start / den) and, when it is to move at all, moves by
// step / den each time.
template <class Int>
Stepper stepper(Int start, std::int64_t step, std::int64_t den, bool moves)
{
    std::int64_t const q = floorDiv(start, den);
    std::int64_t const stepQ = moves ? floorDiv(step, den) : 0;
    return {q, static_cast<std::int64_t>(start - static_cast<Int>(q) * den), den, stepQ,
            moves ? step - stepQ * den : 0};
}

// An edge of a filled polygon over the rows it crosses: on each row, the
// first pixel whose centre lies right of the edge, a centre exactly on it
// counting as left.
struct Edge {
    std::int64_t top;    // first row
    std::int64_t bottom; // the row after the last
    std::int64_t x0;
    Stepper boundary; // the pixel is x0 + q
};

// Room for the edges of every face of the renderer without an allocation.
template <class T>
class Scratch {
public:
    explicit Scratch(std::size_t count)
    {
        if (count > local_.size()) {
            large_.resize(count);
            data_ = large_.data();
        }
    }
    T& operator[](std::size_t i) { return data_[i]; }

private:
    std::array<T, 16> local_; // left uninitialised: written before it is read
    std::vector<T> large_;
    T* data_ = local_.data();
};

// n pixels of one colour from p on. Eight stores at a time, which the
// compiler turns into two vector stores: a plain loop stays one pixel a
// store, and the background and the floor are millions of pixels a frame.
void fillRun(std::uint32_t* p, std::ptrdiff_t n, std::uint32_t color)
{
    for (; n >= 8; n -= 8, p += 8) {
        p[0] = color;
        p[1] = color;
        p[2] = color;
        p[3] = color;
        p[4] = color;
        p[5] = color;
        p[6] = color;
        p[7] = color;
    }
    for (; n > 0; --n)
        *p++ = color;
}

// A corner in 1/256 of a pixel: the wide lines' rectangles.
struct Fine {
    std::int64_t x;
    std::int64_t y;
};
constexpr std::int64_t fine = 256;

struct Bounds {
    std::int64_t left, top, right, bottom;
};

template <class P>
Bounds bounds(std::span<P const> points)
{
    auto left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (P const& p : points.subspan(1)) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right, bottom};
}

// The fill of a polygon of at least three corners, in 1/S of a pixel, within
// `box`. Pixel x's centre is (2 S x + S) / 2S in those units, and every test
// below is exact in units of 1/2S; Int holds the products of coordinates.
template <std::int64_t S, class Int, class P>
void scanFill(Raster const& raster, std::span<P const> points, Bounds const& box, std::uint32_t color)
{
    std::size_t const n = points.size();
    Rect const& clip = raster.clip;
    // The first row (or column) whose centre lies at or past v; for integer
    // corners, v itself.
    auto const centreFrom = [](std::int64_t v) { return floorDivBy<2 * S>(2 * v + S - 1); };
    std::int64_t const rowBegin = std::max<std::int64_t>(centreFrom(box.top), clip.top);
    std::int64_t const rowEnd = std::min<std::int64_t>(centreFrom(box.bottom), clip.bottom);
    // Filled columns have their centres in (left, right].
    if (floorDivBy<2 * S>(2 * box.right - S) < clip.left || floorDivBy<2 * S>(2 * box.left - S) + 1 >= clip.right ||
        rowBegin >= rowEnd)
        return;

    Scratch<Edge> edges(n);
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        P a = points[i], b = points[i + 1 < n ? i + 1 : 0];
        if (a.y == b.y)
            continue; // a centre line meets a horizontal edge only at its ends
        if (a.y > b.y)
            std::swap(a, b);
        // The rows whose centre line lies in [a.y, b.y).
        std::int64_t const first = std::max(centreFrom(a.y), rowBegin), end = std::min(centreFrom(b.y), rowEnd);
        if (first >= end)
            continue;
        // Row y meets the edge at X = a.x + (S y + S / 2 - a.y) dx / dy; the
        // boundary is 1 + floor((2 X - S) / 2S). With a.x = S k + r, that is
        // 1 + k + floor(((2 r - S) dy + (2 S y + S - 2 a.y) dx) / 2 S dy): the
        // fraction stays small, and for steep edges needs no division.
        std::int64_t const dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
        std::int64_t const k = floorDivBy<S>(a.x), r = a.x - S * k;
        Int const start = (2 * r - S) * dy + (2 * S * Int{first} + S - 2 * Int{a.y}) * dx;
        edges[count++] = {first, end, 1 + k, stepper(start, 2 * S * dx, 2 * S * dy, end - first > 1)};
    }

    Scratch<std::int64_t> crossings(count);
    for (std::int64_t y = rowBegin; y < rowEnd; ++y) {
        // The boundaries of the row in order (insertion: a face has two).
        std::size_t k = 0;
        for (std::size_t j = 0; j < count; ++j) {
            Edge& e = edges[j];
            if (y < e.top || y >= e.bottom)
                continue;
            std::int64_t const x = e.x0 + e.boundary.q;
            e.boundary.advance();
            std::size_t at = k++;
            for (; at > 0 && crossings[at - 1] > x; --at)
                crossings[at] = crossings[at - 1];
            crossings[at] = x;
        }
        std::uint32_t* const row = raster.pixels + y * raster.stride;
        for (std::size_t p = 0; p + 1 < k; p += 2) {
            std::int64_t const from = std::max<std::int64_t>(crossings[p], clip.left);
            std::int64_t const to = std::min<std::int64_t>(crossings[p + 1], clip.right);
            fillRun(row + from, to - from, color);
        }
    }
}

// A 1-pixel line that lies inside the clip, as nearly every line does: no
// test per pixel.
void lineInside(Raster const& raster, Point a, Point b, std::uint32_t color)
{
    std::int64_t dx = std::int64_t{b.x} - a.x, dy = std::int64_t{b.y} - a.y;
    bool const steep = std::abs(dy) > std::abs(dx);
    if (steep ? dy < 0 : dx < 0) { // walk the longer axis upwards
        std::swap(a, b);
        dx = -dx;
        dy = -dy;
    }
    std::int64_t const du = steep ? dy : dx, dv = steep ? dx : dy;
    std::ptrdiff_t const vStride = steep ? 1 : raster.stride;
    // The other axis moves by dv / du a pixel: -1, 0 or 1, plus a part.
    std::int64_t const whole = dv == du ? 1 : dv < 0 ? -1 : 0;
    std::int64_t const part = dv - whole * du;
    std::ptrdiff_t const step = (steep ? raster.stride : 1) + whole * vStride;
    std::uint32_t* p = raster.pixels + static_cast<std::ptrdiff_t>(a.y) * raster.stride + a.x;
    std::int64_t rest = 0;
    for (std::int64_t left = du;; --left) {
        *p = color;
        if (left == 0)
            return;
        p += step;
        rest += part;
        if (rest >= du) {
            rest -= du;
            p += vStride;
        }
    }
}

bool inside(Rect const& clip, Point p)
{
    return p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom;
}

// A 1-pixel line, walking the longer axis u; v is the other one.
void thinLine(Raster const& raster, Point a, Point b, std::uint32_t color)
{
    Rect const& clip = raster.clip;
    if (inside(clip, a) && inside(clip, b)) {
        lineInside(raster, a, b, color);
        return;
    }
    if (a == b) // a point outside the clip
        return;
    bool const steep = std::abs(std::int64_t{b.y} - a.y) > std::abs(std::int64_t{b.x} - a.x);
    std::int64_t u0 = steep ? a.y : a.x, v0 = steep ? a.x : a.y;
    std::int64_t u1 = steep ? b.y : b.x, v1 = steep ? b.x : b.y;
    if (u1 < u0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    std::int64_t const uLow = steep ? clip.top : clip.left, uHigh = steep ? clip.bottom : clip.right;
    std::int64_t const vLow = steep ? clip.left : clip.top, vHigh = steep ? clip.right : clip.bottom;
    std::ptrdiff_t const uStride = steep ? raster.stride : 1, vStride = steep ? 1 : raster.stride;
    std::int64_t const from = std::max(u0, uLow), to = std::min(u1, uHigh - 1);
    if (from > to)
        return;
    std::int64_t const du = u1 - u0, dv = v1 - v0;
    Stepper v = stepper(static_cast<Wide>(from - u0) * dv, dv, du, from < to);
    for (std::int64_t u = from; u <= to; ++u, v.advance()) {
        std::int64_t const at = v0 + v.q;
        if (at >= vLow && at < vHigh)
            raster.pixels[u * uStride + at * vStride] = color;
    }
}

// A line `width` pixels wide: the rectangle that wide centred on the
// segment and reaching half the width past either end.
void wideLine(Raster const& raster, Point a, Point b, std::uint32_t color, int width)
{
    double const dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    double const length = std::sqrt(dx * dx + dy * dy);
    double const half = 0.5 * width;
    // Along the segment and across it, half the width each; a point has no
    // direction and becomes a square.
    double const ax = length > 0.0 ? dx / length * half : half, ay = length > 0.0 ? dy / length * half : 0.0;
    double const cx = -ay, cy = ax;
    auto const corner = [](double x, double y) { return Fine{std::llround(x * fine), std::llround(y * fine)}; };
    std::array<Fine, 4> const rectangle{corner(a.x - ax - cx, a.y - ay - cy), corner(b.x + ax - cx, b.y + ay - cy),
                                        corner(b.x + ax + cx, b.y + ay + cy), corner(a.x - ax + cx, a.y - ay + cy)};
    std::span<Fine const> const corners(rectangle);
    scanFill<fine, Wide>(raster, corners, bounds(corners), color);
}

// Within 2^24 of the origin the products of coordinates stay below 2^52.
void fillWithin(Raster const& raster, std::span<Point const> points, Bounds const& box, std::uint32_t color)
{
    constexpr std::int64_t near = std::int64_t{1} << 24;
    if (box.left > -near && box.top > -near && box.right < near && box.bottom < near)
        scanFill<1, std::int64_t>(raster, points, box, color);
    else
        scanFill<1, Wide>(raster, points, box, color);
}

void strokeWithin(Raster const& raster, std::span<Point const> points, Bounds const& box, std::uint32_t color,
                  int width)
{
    std::size_t const n = points.size();
    if (n <= 2) {
        strokeLine(raster, points.front(), points.back(), color, width);
        return;
    }
    bool const within = width <= 1 && box.left >= raster.clip.left && box.right < raster.clip.right &&
                        box.top >= raster.clip.top && box.bottom < raster.clip.bottom;
    for (std::size_t i = 0; i < n; ++i) {
        Point const a = points[i], b = points[i + 1 < n ? i + 1 : 0];
        if (within)
            lineInside(raster, a, b, color);
        else
            strokeLine(raster, a, b, color, width);
    }
}

} // namespace

void fillRect(Raster const& raster, Rect rect, std::uint32_t color)
{
    Rect const& clip = raster.clip;
    int const left = std::max(rect.left, clip.left), right = std::min(rect.right, clip.right);
    for (int y = std::max(rect.top, clip.top); y < std::min(rect.bottom, clip.bottom) && left < right; ++y)
        fillRun(raster.pixels + static_cast<std::ptrdiff_t>(y) * raster.stride + left, right - left, color);
}

void fillPolygon(Raster const& raster, std::span<Point const> points, std::uint32_t color)
{
    if (points.size() >= 3)
        fillWithin(raster, points, bounds(points), color);
}

void strokePolygon(Raster const& raster, std::span<Point const> points, std::uint32_t color, int width)
{
    if (!points.empty())
        strokeWithin(raster, points, bounds(points), color, width);
}

void drawPolygon(Raster const& raster, std::span<Point const> points, std::uint32_t fill, std::uint32_t outline,
                 int width)
{
    if (points.empty())
        return;
    Bounds const box = bounds(points);
    if (points.size() >= 3)
        fillWithin(raster, points, box, fill);
    strokeWithin(raster, points, box, outline, width);
}

void strokeLine(Raster const& raster, Point from, Point to, std::uint32_t color, int width)
{
    if (width <= 1)
        thinLine(raster, from, to, color);
    else
        wideLine(raster, from, to, color, width);
}

} // namespace ombrel::platform
