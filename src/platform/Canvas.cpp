// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <vector>

// Geometry is worked out in "doubled" coordinates wherever ties matter: the
// centre of pixel i is 2i + 1 and the centre of a box is x1 + x2, so whether
// a pixel centre lies inside, outside or on an edge is decided in integers
// and never by rounding.

namespace {

using i64 = std::int64_t;
using i128 = __int128;

// Stands for "no limit" at either end of a run of columns.
constexpr i64 kFar = i64{1} << 40;

i64 FloorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 CeilDiv(i64 a, i64 b) { return -FloorDiv(-a, b); }

// std::floor and std::ceil are calls into the maths library on the baseline
// instruction set; wide lines need one of each per row.
i64 FloorToInt(double v) {
  const i64 i = static_cast<i64>(v);
  return i - (v < static_cast<double>(i) ? 1 : 0);
}
i64 CeilToInt(double v) {
  const i64 i = static_cast<i64>(v);
  return i + (v > static_cast<double>(i) ? 1 : 0);
}

// Coordinates far beyond any picture are pulled in to this distance, which
// keeps every product exact in 64 bits (128 for the rows of huge ellipses).
constexpr int kCoordinateLimit = 1 << 24;
int Clamped(int v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }

// Columns l..r of one row; empty when l > r.
struct Run {
  i64 l = 1;
  i64 r = 0;
  bool Empty() const { return l > r; }
};

Run Intersect(Run a, Run b) { return {std::max(a.l, b.l), std::min(a.r, b.r)}; }

// The runs a shape covers in one row: one for a disc, two for a ring.
struct Runs {
  std::array<Run, 2> run;
  int count = 0;
  void Add(Run r) {
    if (!r.Empty()) run[count++] = r;
  }
};

// The part of a row's run that lies outside a hole within it: the whole run
// where the hole is empty, else the pieces left and right of the hole.
Runs Around(Run whole, Run hole) {
  Runs runs;
  if (hole.Empty()) {
    runs.Add(whole);
  } else {
    runs.Add({whole.l, hole.l - 1});
    runs.Add({hole.r + 1, whole.r});
  }
  return runs;
}

static_assert(sizeof(wchar_t) == sizeof(quint32), "runs are filled as wide characters");

// Writes runs of one opaque colour into the picture's 32-bit rows, clipped to
// the picture.
class RunWriter {
 public:
  RunWriter(QImage& image, TColor color)
      : width_(image.width()),
        height_(image.height()),
        bits_(image.isNull() ? nullptr : image.bits()),
        bytes_per_line_(image.bytesPerLine()),
        argb_(0xFF000000u | ColorToRgb(color)) {}

  void Fill(i64 y, i64 l, i64 r) {
    if (y < 0 || y >= height_) return;
    l = std::max<i64>(l, 0);
    r = std::min<i64>(r, width_ - 1);
    if (l > r) return;
    quint32* p = reinterpret_cast<quint32*>(bits_ + y * bytes_per_line_) + l;
    quint32* const end = p + (r - l + 1);
    // Most runs of lines and rims are a few pixels long.
    if (end - p <= 8) {
      while (p != end) *p++ = argb_;
    } else {
      // The C library's wide-character fill is tuned to the processor it
      // runs on; long runs (discs, the background) go through it.
      std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(argb_), end - p);
    }
  }
  void Fill(i64 y, Run run) { Fill(y, run.l, run.r); }
  void Plot(int x, int y) {
    if (static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
        static_cast<unsigned>(y) < static_cast<unsigned>(height_)) {
      reinterpret_cast<quint32*>(bits_ + y * bytes_per_line_)[x] = argb_;
    }
  }

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_;
  int height_;
  uchar* bits_;
  qsizetype bytes_per_line_;
  quint32 argb_;
};

// An axis-aligned ellipse: centre (cx2 / 2, cy2 / 2), diameters w and h.
struct Oval {
  i64 cx2;
  i64 cy2;
  i64 w;
  i64 h;

  static Oval FromBox(int x1, int y1, int x2, int y2) {
    const i64 l = Clamped(x1), t = Clamped(y1), r = Clamped(x2), b = Clamped(y2);
    return {l + r, t + b, std::abs(r - l), std::abs(b - t)};
  }
  Oval Grown(i64 by) const { return {cx2, cy2, w + by, h + by}; }

  // The columns of row y whose pixel centres lie inside or on the ellipse.
  Run Row(i64 y) const {
    if (w <= 0 || h <= 0) return {};
    const i64 dy = 2 * y + 1 - cy2;
    if (dy > h || dy < -h) return {};
    // Ellipses up to this size are checked in 64 bits, larger ones in 128.
    constexpr i64 kSmall = i64{1} << 14;
    const i64 m = w <= kSmall && h <= kSmall ? HalfWidth<i64>(h * h - dy * dy)
                                             : HalfWidth<i128>(h * h - dy * dy);
    if (m < 0) return {};
    return {CeilDiv(cx2 - 1 - m, 2), FloorDiv(cx2 - 1 + m, 2)};
  }

  // The largest |dx| (doubled, from the centre) with dx^2 * h^2 <= w^2 * room,
  // where room = h^2 - dy^2: estimated in floating point, then made exact.
  template <typename Int>
  i64 HalfWidth(i64 room) const {
    const Int limit = Int{w} * w * room;
    const Int hh = Int{h} * h;
    i64 m = static_cast<i64>(static_cast<double>(w) * std::sqrt(double(room)) / h);  // >= 0
    while (Int{m + 1} * (m + 1) * hh <= limit) ++m;
    while (m >= 0 && Int{m} * m * hh > limit) --m;
    return m;
  }

  i64 TopRow() const { return FloorDiv(cy2 - h, 2) - 1; }
  i64 BottomRow() const { return CeilDiv(cy2 + h, 2) + 1; }
};

// A direction from a shape's centre, doubled, with y pointing upwards, so
// that counter-clockwise means what it means on the screen.
struct Ray {
  i64 ux;
  i64 uy;
};

// Columns of row y (pixel centre py, doubled and upwards, relative to the
// centre) whose centres p satisfy side * cross(u, p) >= 0.
Run HalfRow(Ray u, int side, i64 py, i64 cx2) {
  // side * (ux * py - uy * px) >= 0  <=>  a * px <= b
  const i64 a = side * u.uy;
  const i64 b = side * u.ux * py;
  if (a == 0) return b >= 0 ? Run{-kFar, kFar} : Run{};
  // px = 2i + 1 - cx2
  if (a > 0) return {-kFar, FloorDiv(FloorDiv(b, a) + cx2 - 1, 2)};
  return {CeilDiv(CeilDiv(b, a) + cx2 - 1, 2), kFar};
}

// The part of the plane a pie or an arc keeps: the sweep counter-clockwise
// from the ray through the start point to the ray through the end point,
// both rays included. Equal rays keep everything, as a whole ellipse.
class Wedge {
 public:
  static Wedge Everything() { return Wedge(); }

  Wedge(const Oval& oval, QPoint start, QPoint end)
      : cx2_(oval.cx2), cy2_(oval.cy2), from_(Direction(start)), to_(Direction(end)) {
    const i64 cross = Cross(from_, to_);
    const i64 dot = from_.ux * to_.ux + from_.uy * to_.uy;
    whole_ = cross == 0 && dot > 0;
    reflex_ = cross < 0;
  }

  bool Whole() const { return whole_; }
  Ray From() const { return from_; }
  Ray To() const { return to_; }

  // The rows a sector of the oval can reach: between the centre, the ends of
  // its arc, and the top or bottom of the oval where the arc passes them.
  std::pair<i64, i64> Rows(const Oval& oval) const {
    if (whole_ || oval.w <= 0 || oval.h <= 0) return {oval.TopRow(), oval.BottomRow()};
    const double cy = oval.cy2 / 2.0;
    const double rx = oval.w / 2.0;
    const double ry = oval.h / 2.0;
    double lo = cy;
    double hi = cy;
    for (const Ray& ray : {from_, to_}) {
      const double y = cy - ray.uy / std::hypot(ray.ux / rx, ray.uy / ry);
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    if (Contains({0, 1})) lo = cy - ry;
    if (Contains({0, -1})) hi = cy + ry;
    return {FloorToInt(lo) - 1, CeilToInt(hi) + 1};
  }

  // Runs of row y inside the wedge; returns how many (0 to 2).
  int Row(i64 y, std::array<Run, 2>& out) const {
    if (whole_) {
      out[0] = {-kFar, kFar};
      return 1;
    }
    const i64 py = cy2_ - (2 * y + 1);
    const Run left_of_start = HalfRow(from_, 1, py, cx2_);
    const Run right_of_end = HalfRow(to_, -1, py, cx2_);
    if (!reflex_) {
      out[0] = Intersect(left_of_start, right_of_end);
      return out[0].Empty() ? 0 : 1;
    }
    // More than half a turn: everything not in the narrow wedge between the
    // two rays, that is the union of the two half-planes.
    int n = 0;
    if (left_of_start.Empty()) {
      if (!right_of_end.Empty()) out[n++] = right_of_end;
      return n;
    }
    if (right_of_end.Empty()) {
      out[n++] = left_of_start;
      return n;
    }
    if (left_of_start.l <= right_of_end.r + 1 && right_of_end.l <= left_of_start.r + 1) {
      out[n++] = {std::min(left_of_start.l, right_of_end.l),
                  std::max(left_of_start.r, right_of_end.r)};
      return n;
    }
    out[n++] = left_of_start;
    out[n++] = right_of_end;
    return n;
  }

 private:
  Wedge() = default;

  static i64 Cross(Ray a, Ray b) { return a.ux * b.uy - a.uy * b.ux; }

  bool Contains(Ray d) const {
    const bool left_of_start = Cross(from_, d) >= 0;
    const bool right_of_end = Cross(to_, d) <= 0;
    return reflex_ ? left_of_start || right_of_end : left_of_start && right_of_end;
  }

  Ray Direction(QPoint p) const {
    const Ray r{2 * Clamped(p.x()) - cx2_, cy2_ - 2 * Clamped(p.y())};
    // A point on the centre gives no direction; take the one to 3 o'clock.
    if (r.ux == 0 && r.uy == 0) return {1, 0};
    return r;
  }

  i64 cx2_ = 0;
  i64 cy2_ = 0;
  Ray from_{1, 0};
  Ray to_{1, 0};
  bool whole_ = true;
  bool reflex_ = false;
};

void FillWithin(RunWriter& out, i64 y, const Runs& runs, const Wedge& wedge) {
  std::array<Run, 2> keep;
  const int n = wedge.Row(y, keep);
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < runs.count; ++i) out.Fill(y, Intersect(runs.run[i], keep[k]));
  }
}

// The interior of an ellipse cut by a wedge.
void FillOval(RunWriter& out, const Oval& oval, const Wedge& wedge) {
  const auto [first, last] = wedge.Rows(oval);
  const i64 top = std::max<i64>(first, 0);
  const i64 bottom = std::min<i64>(last, out.Height() - 1);
  for (i64 y = top; y <= bottom; ++y) {
    Runs runs;
    runs.Add(oval.Row(y));
    FillWithin(out, y, runs, wedge);
  }
}

// The outline of an ellipse cut by a wedge. A one-pixel pen takes the
// outermost pixels of the filled ellipse (those with a neighbour outside it),
// so outline and interior meet without a gap; a wider pen covers the band of
// its width centred on the ellipse's edge.
void OutlineOval(RunWriter& out, const Oval& oval, int pen_width, const Wedge& wedge) {
  const i64 grow = pen_width > 1 ? pen_width : 0;
  const Oval outer = oval.Grown(grow);
  const auto [first, last] = wedge.Rows(outer);
  const i64 top = std::max<i64>(first, 0);
  const i64 bottom = std::min<i64>(last, out.Height() - 1);
  if (pen_width > 1) {
    const Oval inner = oval.Grown(-grow);
    for (i64 y = top; y <= bottom; ++y) {
      const Run o = outer.Row(y);
      if (o.Empty()) continue;
      FillWithin(out, y, Around(o, inner.Row(y)), wedge);
    }
    return;
  }
  Run above = oval.Row(top - 1);
  Run here = oval.Row(top);
  for (i64 y = top; y <= bottom; ++y) {
    const Run below = oval.Row(y + 1);
    if (!here.Empty()) {
      const Run inside = Intersect(Intersect({here.l + 1, here.r - 1}, above), below);
      FillWithin(out, y, Around(here, inside), wedge);
    }
    above = here;
    here = below;
  }
}

// A one-pixel line from (x0, y0) to (x1, y1), with or without its end pixel:
// one pixel per step along the longer axis, the other coordinate rounded to
// the nearest pixel (halves away from the start). Only the steps that fall
// inside the picture are walked, however long the line.
void ThinLine(RunWriter& out, int x0, int y0, int x1, int y1, bool with_end) {
  const bool x_major = std::abs(i64{x1} - x0) >= std::abs(i64{y1} - y0);
  // Major and minor axes: start, direction, length, and the picture's extent.
  const i64 m0 = x_major ? x0 : y0, n0 = x_major ? y0 : x0;
  const i64 dm = std::abs(x_major ? i64{x1} - x0 : i64{y1} - y0);
  const i64 dn = std::abs(x_major ? i64{y1} - y0 : i64{x1} - x0);
  const i64 sm = (x_major ? x1 >= x0 : y1 >= y0) ? 1 : -1;
  const i64 sn = (x_major ? y1 >= y0 : x1 >= x0) ? 1 : -1;
  const i64 m_size = x_major ? out.Width() : out.Height();
  const i64 n_size = x_major ? out.Height() : out.Width();
  auto plot = [&](i64 m, i64 n) {
    if (x_major) {
      out.Plot(static_cast<int>(m), static_cast<int>(n));
    } else {
      out.Plot(static_cast<int>(n), static_cast<int>(m));
    }
  };
  if (dm == 0) {
    if (with_end) plot(m0, n0);
    return;
  }
  // Step k lands on major m0 + sm * k and minor n0 + sn * q(k), with
  // q(k) = floor((2 * k * dn + dm) / (2 * dm)).
  i64 first = 0;
  i64 last = with_end ? dm : dm - 1;
  if (sm > 0) {
    first = std::max(first, -m0);
    last = std::min(last, m_size - 1 - m0);
  } else {
    first = std::max(first, m0 - (m_size - 1));
    last = std::min(last, m0);
  }
  // The picture's rows (or columns) as bounds lo <= q(k) <= hi.
  const i64 lo = sn > 0 ? -n0 : n0 - (n_size - 1);
  const i64 hi = sn > 0 ? n_size - 1 - n0 : n0;
  if (dn == 0) {
    if (lo > 0 || hi < 0) return;
  } else {
    first = std::max(first, CeilDiv(2 * dm * lo - dm, 2 * dn));
    last = std::min(last, FloorDiv(2 * dm * (hi + 1) - dm - 1, 2 * dn));
  }
  if (first > last) return;
  const i64 twice_dm = 2 * dm;
  const i64 start = 2 * first * dn + dm;
  i64 q = start / twice_dm;
  i64 rest = start % twice_dm;
  for (i64 k = first; k <= last; ++k) {
    plot(m0 + sm * k, n0 + sn * q);
    rest += 2 * dn;
    if (rest >= twice_dm) {
      rest -= twice_dm;
      ++q;
    }
  }
}

// Every pixel whose centre lies within `radius` of the segment a-b: a wide
// line with round ends. Row by row, the segment's band and its two end discs
// each cover one run, and since their union is convex it is one run too.
void ThickLine(RunWriter& out, QPointF a, QPointF b, double radius) {
  // Drawn from top to bottom; the shape is the same either way.
  if (b.y() < a.y()) std::swap(a, b);
  const double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  const double radius2 = radius * radius;
  const i64 first = std::max<i64>(FloorToInt(ay - radius) - 1, 0);
  const i64 last = std::min<i64>(CeilToInt(by + radius) + 1, out.Height() - 1);
  constexpr double kInf = std::numeric_limits<double>::infinity();

  // The band, for a row at height yc: the points whose projection falls on
  // the segment lie between two lines perpendicular to it, those within
  // reach of its axis between two lines parallel to it. Both bounds move
  // linearly with yc; a horizontal segment bounds only the rows.
  const bool band = length2 > 0;
  const bool flat = dy == 0;
  const double reach = radius * std::sqrt(length2);
  const double along_step = dx != 0 ? -dy / dx : 0;  // x of the perpendiculars per row
  const double along_span = dx != 0 ? length2 / dx : 0;
  const double across_step = flat ? 0 : dx / dy;  // x of the axis per row
  const double across_half = flat ? 0 : reach / std::abs(dy);

  for (i64 y = first; y <= last; ++y) {
    const double yc = y + 0.5;
    const double oy = yc - ay;
    double l = kInf;
    double r = -kInf;
    if (band) {
      double bl = -kInf;
      double br = kInf;
      if (dx != 0) {
        const double x0 = ax + oy * along_step;
        const double x1 = x0 + along_span;
        bl = std::min(x0, x1);
        br = std::max(x0, x1);
      } else if (oy < 0 || oy > dy) {
        br = -kInf;
      }
      if (!flat) {
        const double xc = ax + oy * across_step;
        bl = std::max(bl, xc - across_half);
        br = std::min(br, xc + across_half);
      } else if (std::abs(oy) > radius) {
        br = -kInf;
      }
      l = bl;
      r = br;
    }
    // The round ends matter only within a radius of either end's row.
    if (oy * oy <= radius2) {
      const double s = std::sqrt(radius2 - oy * oy);
      l = std::min(l, ax - s);
      r = std::max(r, ax + s);
    }
    const double ob = yc - by;
    if (ob * ob <= radius2) {
      const double s = std::sqrt(radius2 - ob * ob);
      l = std::min(l, bx - s);
      r = std::max(r, bx + s);
    }
    if (l > r) continue;
    // Far off the picture the runs are clipped anyway; keep the conversion in range.
    out.Fill(y, CeilToInt(std::max(l, -1e9) - 0.5), FloorToInt(std::min(r, 1e9) - 0.5));
  }
}

// Where a wide pen's stroke runs for a line given by pixels: through pixel
// centres for odd widths, through pixel corners for even ones, so that a
// straight line of width w covers exactly w rows or columns.
QPointF StrokePoint(QPoint p, int pen_width) {
  const double shift = pen_width % 2 == 1 ? 0.5 : 0.0;
  return {p.x() + shift, p.y() + shift};
}

void PenLine(RunWriter& out, QPoint from, QPoint to, int pen_width, bool with_end) {
  from = QPoint(Clamped(from.x()), Clamped(from.y()));
  to = QPoint(Clamped(to.x()), Clamped(to.y()));
  if (pen_width <= 1) {
    ThinLine(out, from.x(), from.y(), to.x(), to.y(), with_end);
  } else {
    ThickLine(out, StrokePoint(from, pen_width), StrokePoint(to, pen_width), pen_width / 2.0);
  }
}

// The two straight edges of a pie: from the centre to where each ray meets
// the ellipse.
void PieRadii(RunWriter& out, const Oval& oval, const Wedge& wedge, int pen_width) {
  const double cx = oval.cx2 / 2.0;
  const double cy = oval.cy2 / 2.0;
  // A one-pixel pen ends on the outline's pixel centres, half a pixel inside the edge.
  const double inset = pen_width > 1 ? 0.0 : 0.5;
  const double rx = std::max(oval.w / 2.0 - inset, 0.0);
  const double ry = std::max(oval.h / 2.0 - inset, 0.0);
  for (const Ray& ray : {wedge.From(), wedge.To()}) {
    const double ux = ray.ux;
    const double uy = -static_cast<double>(ray.uy);  // back to y downwards
    const double scale = std::hypot(rx > 0 ? ux / rx : 0.0, ry > 0 ? uy / ry : 0.0);
    const double t = scale > 0 ? 1.0 / scale : 0.0;
    const QPointF edge(cx + t * ux, cy + t * uy);
    if (pen_width > 1) {
      ThickLine(out, QPointF(cx, cy), edge, pen_width / 2.0);
    } else {
      constexpr double kNudge = 1e-9;
      ThinLine(out, static_cast<int>(std::floor(cx + kNudge)),
               static_cast<int>(std::floor(cy + kNudge)),
               static_cast<int>(std::floor(edge.x() + kNudge)),
               static_cast<int>(std::floor(edge.y() + kNudge)), true);
    }
  }
}

// The pixels whose centres lie inside the polygon through the given pixel
// centres (even-odd rule, as overlapping parts of a self-crossing outline
// stay empty).
void FillPolygon(RunWriter& out, std::span<const QPoint> points) {
  int top = points[0].y();
  int bottom = top;
  for (const QPoint& p : points) {
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, out.Height() - 1);
  std::vector<double> xs;
  const std::size_t n = points.size();
  for (int y = top; y <= bottom; ++y) {
    xs.clear();
    for (std::size_t k = 0; k < n; ++k) {
      const QPoint& p = points[k];
      const QPoint& q = points[(k + 1) % n];
      if (p.y() == q.y()) continue;
      const bool crosses = (p.y() <= y && y < q.y()) || (q.y() <= y && y < p.y());
      if (!crosses) continue;
      xs.push_back(p.x() + (double(y) - p.y()) * (double(q.x()) - p.x()) / (double(q.y()) - p.y()));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      out.Fill(y, CeilToInt(xs[k]), FloorToInt(xs[k + 1]));
    }
  }
}

// Stretches a picture into the box (x1, y1)-(x2, y2): every pixel takes the
// picture's pixel under its centre, no smoothing. `combine(dst, src)` puts
// one picture pixel (RGB32, alpha 0xFF) onto one canvas pixel.
template <typename Combine>
void Stretch(QImage& image, int x1, int y1, int x2, int y2, const QImage& picture,
             Combine combine) {
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  const i64 w = std::abs(i64{x2} - x1);
  const i64 h = std::abs(i64{y2} - y1);
  if (image.isNull() || picture.isNull() || w == 0 || h == 0) return;
  const int from_x = static_cast<int>(std::max<i64>(left, 0));
  const int to_x = static_cast<int>(std::min<i64>(left + w, image.width()));
  const int from_y = static_cast<int>(std::max<i64>(top, 0));
  const int to_y = static_cast<int>(std::min<i64>(top + h, image.height()));
  if (from_x >= to_x || from_y >= to_y) return;
  const QImage source = picture.convertToFormat(QImage::Format_RGB32);
  const i64 sw = source.width();
  const i64 sh = source.height();
  std::vector<int> column(to_x - from_x);
  for (int x = from_x; x < to_x; ++x) {
    column[x - from_x] = static_cast<int>((2 * (x - i64{left}) + 1) * sw / (2 * w));
  }
  uchar* bits = image.bits();
  const qsizetype bpl = image.bytesPerLine();
  for (int y = from_y; y < to_y; ++y) {
    const i64 sy = (2 * (y - i64{top}) + 1) * sh / (2 * h);
    const auto* src = reinterpret_cast<const quint32*>(source.constScanLine(static_cast<int>(sy)));
    auto* dst = reinterpret_cast<quint32*>(bits + y * bpl) + from_x;
    for (std::size_t i = 0; i < column.size(); ++i) combine(dst[i], src[column[i]]);
  }
}

struct FontKey {
  QString family;
  int cell_height;
  bool bold;
  bool operator==(const FontKey&) const = default;
};

size_t qHash(const FontKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.family, key.cell_height, key.bold);
}

// The pixel size that gives the face the wanted cell height (ascent plus
// descent). Looked up once per face and height: faces are made every frame.
int PixelSizeForCell(const QString& family, int cell_height, bool bold) {
  static QHash<FontKey, int> known;
  const FontKey key{family, cell_height, bold};
  if (const auto it = known.constFind(key); it != known.cend()) return *it;

  QFont font(family);
  font.setBold(bold);
  font.setStyleStrategy(QFont::NoAntialias);
  auto height_at = [&](int pixel_size) {
    font.setPixelSize(pixel_size);
    return QFontMetrics(font).height();
  };
  int size = cell_height;
  int best = size;
  int best_error = std::numeric_limits<int>::max();
  for (int step = 0; step < 8 && size >= 1; ++step) {
    const int h = height_at(size);
    const int error = std::abs(h - cell_height);
    if (error < best_error || (error == best_error && size < best)) {
      best = size;
      best_error = error;
    }
    if (error == 0 || h <= 0) break;
    int next = static_cast<int>(std::lround(size * double(cell_height) / h));
    if (next == size) next += h < cell_height ? 1 : -1;
    size = next;
  }
  known.insert(key, best);
  return best;
}

bool IsDirect32(QImage::Format f) {
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
         f == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

Canvas::Canvas(QImage& image) : image_(image) {
  if (!image_.isNull() && !IsDirect32(image_.format())) {
    image_.convertTo(image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                              : QImage::Format_RGB32);
  }
  font_.setStyleStrategy(QFont::NoAntialias);
}

Canvas::~Canvas() { EndPainting(); }

QPainter& Canvas::Painter() {
  if (!painter_) {
    painter_ = new QPainter(&image_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    // Text is placed in the picture's own pixels, also in a picture made
    // for a screen with more device pixels (which the painter would scale).
    const qreal ratio = image_.devicePixelRatio();
    if (ratio != 1.0) painter_->scale(1.0 / ratio, 1.0 / ratio);
  }
  return *painter_;
}

void Canvas::EndPainting() {
  if (!painter_) return;
  painter_->end();
  delete painter_;
  painter_ = nullptr;
}

void Canvas::SetPen(TColor color, int width) {
  pen_color_ = color;
  SetPenWidth(width);
}

void Canvas::SetPenColor(TColor color) { pen_color_ = color; }

void Canvas::SetPenWidth(int width) { pen_width_ = std::max(width, 1); }

void Canvas::SetBrush(TColor color) {
  brush_color_ = color;
  brush_clear_ = false;
}

void Canvas::SetBrushClear() { brush_clear_ = true; }

void Canvas::SetFont(const QString& family, int cell_height, bool bold) {
  QFont font(family);
  font.setBold(bold);
  font.setPixelSize(PixelSizeForCell(family, std::max(cell_height, 1), bold));
  SetFont(font);
}

void Canvas::SetFont(const QFont& font) {
  font_ = font;
  font_.setStyleStrategy(QFont::NoAntialias);
}

void Canvas::SetTextColor(TColor color) { text_color_ = color; }

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  const Oval oval = Oval::FromBox(x1, y1, x2, y2);
  const Wedge all = Wedge::Everything();
  if (!brush_clear_) {
    RunWriter brush(image_, brush_color_);
    FillOval(brush, oval, all);
    // A disc: the outline would only paint the same pixels again.
    if (pen_width_ == 1 && ColorToRgb(pen_color_) == ColorToRgb(brush_color_)) return;
  }
  RunWriter pen(image_, pen_color_);
  OutlineOval(pen, oval, pen_width_, all);
}

void Canvas::EllipseAround(int x1, int y1, int x2, int y2, int hx1, int hy1, int hx2, int hy2) {
  const Oval oval = Oval::FromBox(x1, y1, x2, y2);
  const Oval hole = Oval::FromBox(hx1, hy1, hx2, hy2);
  const Wedge all = Wedge::Everything();
  if (!brush_clear_) {
    RunWriter brush(image_, brush_color_);
    const i64 top = std::max<i64>(oval.TopRow(), 0);
    const i64 bottom = std::min<i64>(oval.BottomRow(), brush.Height() - 1);
    for (i64 y = top; y <= bottom; ++y) {
      const Run row = oval.Row(y);
      if (row.Empty()) continue;
      const Runs runs = Around(row, Intersect(hole.Row(y), row));
      for (int i = 0; i < runs.count; ++i) brush.Fill(y, runs.run[i]);
    }
    if (pen_width_ == 1 && ColorToRgb(pen_color_) == ColorToRgb(brush_color_)) return;
  }
  RunWriter pen(image_, pen_color_);
  OutlineOval(pen, oval, pen_width_, all);
}

void Canvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const Oval oval = Oval::FromBox(x1, y1, x2, y2);
  const Wedge wedge(oval, QPoint(x3, y3), QPoint(x4, y4));
  if (!brush_clear_) {
    RunWriter brush(image_, brush_color_);
    FillOval(brush, oval, wedge);
  }
  RunWriter pen(image_, pen_color_);
  OutlineOval(pen, oval, pen_width_, wedge);
  if (!wedge.Whole()) PieRadii(pen, oval, wedge, pen_width_);
}

void Canvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const Oval oval = Oval::FromBox(x1, y1, x2, y2);
  RunWriter pen(image_, pen_color_);
  OutlineOval(pen, oval, pen_width_, Wedge(oval, QPoint(x3, y3), QPoint(x4, y4)));
}

void Canvas::Polygon(std::span<const QPoint> points) {
  if (points.empty()) return;
  if (!brush_clear_ && points.size() >= 3) {
    RunWriter brush(image_, brush_color_);
    FillPolygon(brush, points);
  }
  RunWriter pen(image_, pen_color_);
  if (points.size() == 1) {
    PenLine(pen, points[0], points[0], pen_width_, true);
    return;
  }
  for (std::size_t k = 0; k < points.size(); ++k) {
    PenLine(pen, points[k], points[(k + 1) % points.size()], pen_width_, false);
  }
}

void Canvas::MoveTo(int x, int y) { pen_pos_ = QPoint(x, y); }

void Canvas::LineTo(int x, int y) {
  RunWriter pen(image_, pen_color_);
  PenLine(pen, pen_pos_, QPoint(x, y), pen_width_, false);
  pen_pos_ = QPoint(x, y);
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
  if (brush_clear_) return;
  RunWriter brush(image_, brush_color_);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), Height());
  for (int y = top; y < bottom; ++y) brush.Fill(y, std::min(x1, x2), std::max(x1, x2) - 1);
}

void Canvas::TextOut(int x, int y, const QString& text) {
  if (image_.isNull() || text.isEmpty()) return;
  QPainter& p = Painter();
  p.setFont(font_);
  p.setPen(ToQColor(text_color_));
  p.drawText(QPoint(x, y + QFontMetrics(font_).ascent()), text);
}

QSize Canvas::TextExtent(const QString& text) {
  const QFontMetrics metrics(font_);
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void Canvas::StretchDraw(int x1, int y1, int x2, int y2, const QImage& picture) {
  // A plain copy, as a bitmap is blitted.
  Stretch(image_, x1, y1, x2, y2, picture, [](quint32& dst, quint32 src) { dst = src; });
}

void Canvas::StretchDrawAnd(int x1, int y1, int x2, int y2, const QImage& picture) {
  // The alpha byte stays as it is; only the colour components are combined.
  Stretch(image_, x1, y1, x2, y2, picture,
          [](quint32& dst, quint32 src) { dst &= src | 0xFF000000u; });
}

void Canvas::DrawMasked(int x, int y, const QImage& picture) {
  if (image_.isNull() || picture.isNull()) return;
  const QImage sprite = picture.convertToFormat(QImage::Format_ARGB32);
  const int from_x = std::max(x, 0);
  const int to_x = std::min(x + sprite.width(), Width());
  uchar* bits = image_.bits();
  const qsizetype bpl = image_.bytesPerLine();
  for (int row = std::max(y, 0); row < std::min(y + sprite.height(), Height()); ++row) {
    auto* dst = reinterpret_cast<quint32*>(bits + row * bpl);
    const auto* src = reinterpret_cast<const quint32*>(sprite.constScanLine(row - y));
    for (int col = from_x; col < to_x; ++col) {
      const quint32 s = src[col - x];
      if (qAlpha(s) >= 128) dst[col] = 0xFF000000u | s;
    }
  }
}

TColor Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0xFFFFFFFFu;
  return FromQRgb(image_.pixel(x, y));
}
