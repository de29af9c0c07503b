// Frame rendering: fill-style edge assembly into closed contours, style layers, brushes from fill
// styles, display lists with clip layers, sprites, morph shapes, glyph text and bitmaps.
#include "flash/ui/swf_frame_renderer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/flash_bitmap_tags.h"
#include "swf/flash_header.h"
#include "swf/flash_morph.h"
#include "swf/flash_movie.h"
#include "swf/flash_sprite.h"
#include "swf/flash_text.h"
#include "swf/swf_bitmap.h"

namespace {

// Gradients span this square in their own space.
constexpr double kGradientHalf = 16384.0;

// Reads a 16.16 fixed-point value as the raw integer over 65536, so raw 98304 gives 1.5 and raw
// -32768 gives -0.5.
double Fixed(const FlashFixed& f) { return f.Raw() / 65536.0; }

// Clamps to 0..255, then rounds half away from zero: 127.5 gives 128, 300 gives 255 and -4 gives
// 0. Every colour channel this file writes passes through it.
int Clamp255(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }

// One edge of a shape in absolute coordinates; a straight edge has no control point.
struct shape_edge {
    QPointF from;
    // An absolute point, read only when curved is true; straight edges leave it at its default.
    QPointF control;
    QPointF to;
    bool curved = false;

    // Swapping the ends and keeping the control point traces the same quadratic backwards, which
    // is how an edge is handed to the fill on its other side.
    shape_edge Reversed() const { return {to, control, from, curved}; }
};

// A shape's records as absolute steps, so shapes, morph shapes and glyphs share one assembly.
struct shape_step {
    // Change steps carry their record in change and the pen in move; edge steps carry from,
    // control and to instead.
    int kind = kShapeRecordChange;
    const FlashShapeRecordChange* change = nullptr;
    QPointF move;      // the pen position after a change record
    QPointF from;      // edges: the pen before, the absolute control point (curves), the end
    QPointF control;
    QPointF to;
};

std::vector<shape_step> StepsOf(const FlashShape& shape) {
    std::vector<shape_step> steps;
    steps.reserve(shape.recordOrder.size());
    QPointF pen;
    // Walks the records in recordOrder and carries the pen along. A record index outside its
    // array, or an unknown kind, yields no step, so later steps go on from the pen of the last
    // valid one.
    for (const auto& [kind, index] : shape.recordOrder) {
        shape_step s;
        s.kind = kind;
        if (kind == kShapeRecordChange) {
            if (index < 0 || static_cast<size_t>(index) >= shape.changeRecords.size()) continue;
            s.change = &shape.changeRecords[static_cast<size_t>(index)];
            // A move sets the pen to the record's values as they stand, without adding them to the
            // pen. A change record without a move leaves the pen alone and still yields a step, so
            // its style changes keep their place.
            if (s.change->stateMoveTo) pen = QPointF(s.change->moveDeltaX, s.change->moveDeltaY);
            s.move = pen;
        } else if (kind == kShapeRecordStraight) {
            if (index < 0 || static_cast<size_t>(index) >= shape.straightRecords.size()) continue;
            const auto& r = shape.straightRecords[static_cast<size_t>(index)];
            s.from = pen;
            pen += QPointF(r.deltaX, r.deltaY);
            s.to = pen;
        } else if (kind == kShapeRecordCurved) {
            if (index < 0 || static_cast<size_t>(index) >= shape.curvedRecords.size()) continue;
            const auto& r = shape.curvedRecords[static_cast<size_t>(index)];
            s.from = pen;
            // Both curve deltas are relative: the control point to the pen, and the anchor to the
            // control point. From pen (0,0), control delta (10,0) and anchor delta (0,10) give
            // control (10,0) and end (10,10).
            s.control = pen + QPointF(r.controlDeltaX, r.controlDeltaY);
            pen = s.control + QPointF(r.anchorDeltaX, r.anchorDeltaY);
            s.to = pen;
        } else {
            continue;
        }
        steps.push_back(s);
    }
    return steps;
}

// Links edges end to start into contours. Points are matched exactly after rounding to a
// sixteenth of a twip (shape coordinates are whole twips; morph steps are not).
QPainterPath ChainEdges(const std::vector<shape_edge>& edges) {
    // Scales by 16 and rounds. So 10.03 (160.48) and 10.0 (160) share a key, while 10.05 (160.8,
    // rounded to 161) does not.
    auto key = [](const QPointF& p) { return std::make_pair(std::llround(p.x() * 16), std::llround(p.y() * 16)); };
    // A multimap keeps equal keys in insertion order, so among the edges leaving one point, the
    // lowest-index unused edge is the one followed.
    std::multimap<std::pair<long long, long long>, size_t> byStart;
    for (size_t i = 0; i < edges.size(); ++i) byStart.emplace(key(edges[i].from), i);
    std::vector<bool> used(edges.size(), false);
    QPainterPath path;
    // Odd-even fill lets a contour inside another cut a hole, whatever direction it runs.
    path.setFillRule(Qt::OddEvenFill);
    auto add = [&path](const shape_edge& e) {
        if (e.curved)
            path.quadTo(e.control, e.to);
        else
            path.lineTo(e.to);
    };
    // Each unused edge starts a new contour, which follows connected unused edges until it comes
    // back to its start. Every edge ends up in exactly one contour.
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        const auto startKey = key(edges[first].from);
        path.moveTo(edges[first].from);
        add(edges[first]);
        QPointF end = edges[first].to;
        while (key(end) != startKey) {
            auto [lo, hi] = byStart.equal_range(key(end));
            size_t next = edges.size();
            for (auto it = lo; it != hi; ++it)
                if (!used[it->second]) {
                    next = it->second;
                    break;
                }
            if (next == edges.size()) break;  // an open contour: the fill closes it straight
            used[next] = true;
            add(edges[next]);
            end = edges[next].to;
        }
        // Where the end matched the start only after rounding, closing adds the short straight
        // line between them.
        path.closeSubpath();
    }
    return path;
}

// Fill-style edge assembly: an edge bounds fill1 on one side and fill0 on the other, so fill1
// takes it as drawn and fill0 reversed; new style arrays start a new layer drawn above the last.
std::vector<swf_shape_layer> AssembleLayers(const std::vector<shape_step>& steps, const FlashFillStyleArray& fills,
                                            const FlashLineStyleArray& lines) {
    std::vector<swf_shape_layer> layers;
    std::vector<std::vector<shape_edge>> fillEdges;
    swf_shape_layer current;
    // Starts a layer on the given style arrays, with one empty line path per line style and one
    // edge list per fill style, so 1-based style index k owns slot k-1.
    auto begin = [&](const FlashFillStyleArray& f, const FlashLineStyleArray& l) {
        current = swf_shape_layer();
        current.fills = f;
        current.lines = l;
        current.linePaths.assign(l.styles.size(), QPainterPath());
        fillEdges.assign(f.styles.size(), {});
    };
    // Chains each fill style's edges into its own path, in style order, then appends the layer. It
    // runs once per new style array and once at the end, so there is always at least one layer,
    // possibly with no paths.
    auto finish = [&]() {
        for (const auto& edges : fillEdges) current.fillPaths.push_back(ChainEdges(edges));
        layers.push_back(std::move(current));
    };
    begin(fills, lines);
    // Style indexes are 1-based and 0 means no style on that side; indexes past the current arrays
    // are ignored below.
    size_t fill0 = 0, fill1 = 0, line = 0;
    QPointF pen;
    for (const shape_step& s : steps) {
        if (s.kind == kShapeRecordChange) {
            const FlashShapeRecordChange& c = *s.change;
            // New style arrays close the current layer and reset all three indexes to none. A
            // later edge without its own change record then uses no style, rather than an index
            // into the old arrays.
            if (c.stateNewStyles) {
                finish();
                begin(c.fillStyles, c.lineStyles);
                fill0 = fill1 = line = 0;
            }
            if (c.stateFillStyle0) fill0 = c.fillStyle0;
            if (c.stateFillStyle1) fill1 = c.fillStyle1;
            if (c.stateLineStyle) line = c.lineStyle;
            pen = s.move;
            continue;
        }
        // The edge starts at this function's pen rather than s.from, so a morph's edge starts come
        // from its mixed moves and previous ends.
        shape_edge e{pen, s.control, s.to, s.kind == kShapeRecordCurved};
        if (fill1 != fill0) {  // an edge with one fill on both sides bounds nothing
            // Example: fill0 1 and fill1 2 put the edge as drawn into style 2's list and reversed
            // into style 1's, so both regions chain round it in the same sense.
            if (fill1 >= 1 && fill1 <= fillEdges.size()) fillEdges[fill1 - 1].push_back(e);
            if (fill0 >= 1 && fill0 <= fillEdges.size()) fillEdges[fill0 - 1].push_back(e.Reversed());
        }
        if (line >= 1 && line <= current.linePaths.size()) {
            QPainterPath& p = current.linePaths[line - 1];
            // A stroke continues its previous subpath while the pen is where that subpath ended.
            // Otherwise a move starts a new subpath, so unrelated edges are not joined by a line.
            if (p.elementCount() == 0 || p.currentPosition() != pen) p.moveTo(pen);
            if (e.curved)
                p.quadTo(e.control, e.to);
            else
                p.lineTo(e.to);
        }
        pen = s.to;
    }
    finish();
    return layers;
}

// Mixes each channel straight from a to b: red 0 to 255 at t 0.5 gives 127.5, which rounds to 128.
QColor Lerp(const FlashRGBA& a, const FlashRGBA& b, double t) {
    auto mix = [t](int x, int y) { return Clamp255(x + (y - x) * t); };
    return QColor(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a));
}

FlashRGBA ToRGBA(const QColor& c) { return FlashRGBA(c.red(), c.green(), c.blue(), c.alpha(), 1); }

// Goes through QTransform, so a matrix without scale or rotation reads as 1 and 0 before mixing;
// both flags are then set and each entry is written back as 16.16. A start without scale (1.0) and
// an end xScale of 2.0 at t 0.25 give 1.25, raw 81920. Translations round to whole units.
FlashMatrix LerpMatrix(const FlashMatrix& a, const FlashMatrix& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    QTransform qa = ToQTransform(a), qb = ToQTransform(b);
    FlashMatrix m;
    m.hasScale = m.hasRotate = 1;
    m.xScale = FlashFixed::FromRaw(static_cast<int32_t>(std::lround(mix(qa.m11(), qb.m11()) * 65536)));
    m.yScale = FlashFixed::FromRaw(static_cast<int32_t>(std::lround(mix(qa.m22(), qb.m22()) * 65536)));
    m.rotateSkew0 = FlashFixed::FromRaw(static_cast<int32_t>(std::lround(mix(qa.m12(), qb.m12()) * 65536)));
    m.rotateSkew1 = FlashFixed::FromRaw(static_cast<int32_t>(std::lround(mix(qa.m21(), qb.m21()) * 65536)));
    m.translateX = static_cast<int32_t>(std::lround(mix(qa.dx(), qb.dx())));
    m.translateY = static_cast<int32_t>(std::lround(mix(qa.dy(), qb.dy())));
    return m;
}

QBrush GradientBrush(const FlashFillStyleGradient& g, const swf_color_xform& cx) {
    // The gradient spans -kGradientHalf..kGradientHalf on x, or has radius kGradientHalf, and the
    // fill's matrix, set on the brush, maps that square into shape space. Type 0x12 takes the
    // radial form and every other type the linear one.
    QGradient gradient = g.type == 0x12 ? QGradient(QRadialGradient(QPointF(0, 0), kGradientHalf))
                                        : QGradient(QLinearGradient(-kGradientHalf, 0, kGradientHalf, 0));
    // Stops are made only for entries present in both arrays. A ratio of 255 lands at 1.0, and 128
    // lands near 0.502.
    const size_t n = std::min(g.gradient.ratios.size(), g.gradient.colors.size());
    for (size_t i = 0; i < n; ++i) gradient.setColorAt(g.gradient.ratios[i] / 255.0, cx.Apply(g.gradient.colors[i]));
    // With no stops the gradient is a single transparent stop, so the fill paints nothing.
    if (n == 0) gradient.setColorAt(0, Qt::transparent);
    // Pad spread extends the end colours beyond the square.
    gradient.setSpread(QGradient::PadSpread);
    QBrush brush(gradient);
    brush.setTransform(ToQTransform(g.matrix));
    return brush;
}

QImage Transformed(const QImage& image, const swf_color_xform& cx) {
    // The identity returns the image as given, with no per-pixel pass.
    if (cx.IsIdentity()) return image;
    // Converting to non-premultiplied ARGB32 makes qRed and the others read the straight channels
    // that the transform works on.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            QColor c = cx.Apply(FlashRGBA(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]), 1));
            row[x] = c.rgba();
        }
    }
    return out;
}

QImage LoadJpeg(const std::vector<uint8_t>& bytes) {
    QImage image;
    // A failed decode leaves the image null, which DecodeSwfBitmap reports as an error.
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "JPG");
    return image;
}

QImage ToQImage(const swf_argb_image& bitmap) {
    // Rows are copied unchanged, width 32-bit words each, into a premultiplied ARGB32 image.
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.height), QImage::Format_ARGB32_Premultiplied);
    for (uint32_t y = 0; y < bitmap.height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), &bitmap.pixels[size_t(y) * bitmap.width],
                    size_t(bitmap.width) * sizeof(uint32_t));
    return image;
}

// Returns either button kind's records, or null for any other tag; callers also use the null as
// the test for whether a tag is a button.
const std::vector<FlashButtonRecord>* ButtonRecords(const FlashIDEnabled& tag) {
    if (auto* b1 = dynamic_cast<const FlashTagDefineButton*>(&tag)) return &b1->records;
    if (auto* b2 = dynamic_cast<const FlashTagDefineButton2*>(&tag)) return &b2->records;
    return nullptr;
}

// Counts the path elements in all fill and line paths of the layers, the unit the per-frame
// element budget charges.
int64_t ElementsOf(const std::vector<swf_shape_layer>& layers) {
    int64_t n = 0;
    for (const swf_shape_layer& layer : layers) {
        for (const QPainterPath& p : layer.fillPaths) n += p.elementCount();
        for (const QPainterPath& p : layer.linePaths) n += p.elementCount();
    }
    return n;
}

}  // namespace

// ---- Colour transforms and matrices ----

swf_color_xform swf_color_xform::From(const FlashColorTransform& c) {
    swf_color_xform x;
    // Multipliers are over 256, so 256 gives 1.0 and 128 gives 0.5. Alpha's multiplier and addend
    // change only when the record carries alpha; otherwise they keep this object's defaults.
    if (c.hasMult) {
        x.mult[0] = c.mult.r / 256.0;
        x.mult[1] = c.mult.g / 256.0;
        x.mult[2] = c.mult.b / 256.0;
        if (c.mult.hasAlpha) x.mult[3] = c.mult.a / 256.0;
    }
    if (c.hasAdd) {
        x.add[0] = c.add.r;
        x.add[1] = c.add.g;
        x.add[2] = c.add.b;
        if (c.add.hasAlpha) x.add[3] = c.add.a;
    }
    return x;
}

// Composes the two: inner applies first, then this one, as mult*(inner.mult*v + inner.add) + add.
// Inner mult 0.5 add 10 under outer mult 2 add 0 gives mult 1 add 20. Nothing is clamped between
// the two steps; only Apply's result is.
swf_color_xform swf_color_xform::After(const swf_color_xform& inner) const {
    swf_color_xform x;
    for (int i = 0; i < 4; ++i) {
        x.mult[i] = mult[i] * inner.mult[i];
        x.add[i] = mult[i] * inner.add[i] + add[i];
    }
    return x;
}

QColor swf_color_xform::Apply(const FlashRGBA& c) const {
    const double v[4] = {double(c.r), double(c.g), double(c.b), double(c.a)};
    int out[4];
    // Each channel is v*mult+add, then clamped: red 200 with mult 0.5 and add 150 gives 250, while
    // add 200 gives 300, clamped to 255.
    for (int i = 0; i < 4; ++i) out[i] = Clamp255(v[i] * mult[i] + add[i]);
    return QColor(out[0], out[1], out[2], out[3]);
}

// True only when every multiplier is exactly 1 and every addend exactly 0; callers use it to skip
// per-pixel work.
bool swf_color_xform::IsIdentity() const {
    for (int i = 0; i < 4; ++i)
        if (mult[i] != 1 || add[i] != 0) return false;
    return true;
}

QTransform ToQTransform(const FlashMatrix& m) {
    // Missing scale reads as 1 and missing rotation as 0. rotateSkew0 goes to m12 and rotateSkew1
    // to m21, the same places LerpMatrix reads them back from.
    const double sx = m.hasScale ? Fixed(m.xScale) : 1.0;
    const double sy = m.hasScale ? Fixed(m.yScale) : 1.0;
    const double r0 = m.hasRotate ? Fixed(m.rotateSkew0) : 0.0;
    const double r1 = m.hasRotate ? Fixed(m.rotateSkew1) : 0.0;
    return QTransform(sx, r0, r1, sy, m.translateX, m.translateY);
}

// ---- Geometry ----

std::vector<swf_shape_layer> BuildShapeLayers(const FlashShapeWithStyle& shape) {
    return AssembleLayers(StepsOf(shape), shape.fillStyles, shape.lineStyles);
}

std::vector<swf_shape_layer> BuildMorphLayers(const FlashTagDefineMorphShape& morph, int ratio) {
    // The ratio is clamped to 0..65535 and scaled to t in 0..1, so 32768 gives about 0.5.
    const double t = std::clamp(ratio, 0, 65535) / 65535.0;
    FlashFillStyleArray fills;
    fills.SetVersion(3);
    // One output style per morph style, in the same order, so fill indexes in the edges still
    // point at the right style. A style of no known kind becomes transparent black to keep that
    // order.
    for (const auto& style : morph.fillStyles.styles) {
        if (auto* s = dynamic_cast<const FlashMorphFillStyleSolid*>(style.get())) {
            fills.styles.push_back(std::make_unique<FlashFillStyleSolid>(ToRGBA(Lerp(s->startColor, s->endColor, t))));
        } else if (auto* g = dynamic_cast<const FlashMorphFillStyleGradient*>(style.get())) {
            auto out = std::make_unique<FlashFillStyleGradient>(dynamic_cast<const FlashMorphFillStyleRadial*>(g) ? 0x12 : 0x10);
            out->matrix = LerpMatrix(g->startMatrix, g->endMatrix, t);
            for (const auto& e : g->gradient) {
                out->gradient.ratios.push_back(static_cast<uint8_t>(Clamp255(e.startRatio + (e.endRatio - e.startRatio) * t)));
                out->gradient.colors.push_back(ToRGBA(Lerp(e.startColor, e.endColor, t)));
            }
            fills.styles.push_back(std::move(out));
        } else if (auto* b = dynamic_cast<const FlashMorphFillStyleBitmap*>(style.get())) {
            auto out = std::make_unique<FlashFillStyleBitmap>(b->bitmapId, b->repeating != 0);
            out->matrix = LerpMatrix(b->startMatrix, b->endMatrix, t);
            out->smoothed = b->smoothed;
            fills.styles.push_back(std::move(out));
        } else {
            fills.styles.push_back(std::make_unique<FlashFillStyleSolid>(FlashRGBA(0, 0, 0, 0, 1)));
        }
    }
    FlashLineStyleArray lines;
    lines.SetVersion(3);
    for (const auto& l : morph.lineStyles) {
        // Widths mix and round to whole units: 20 to 41 at t 0.5 gives 30.5, which rounds to 31.
        const auto width = static_cast<uint16_t>(std::lround(l.startWidth + (l.endWidth - l.startWidth) * t));
        lines.styles.emplace_back(width, ToRGBA(Lerp(l.startColor, l.endColor, t)));
    }

    // The end edges mirror the start edges one edge for one edge; only moves and edges are in them.
    std::vector<shape_step> start = StepsOf(morph.startEdges);
    std::vector<shape_step> end = StepsOf(morph.endEdges);
    size_t j = 0;
    auto mix = [t](const QPointF& a, const QPointF& b) { return a + (b - a) * t; };
    // Start and end steps advance together, with j pointing at the end step paired with s. Once
    // the end runs out, the remaining start steps keep their start positions.
    for (shape_step& s : start) {
        while (j < end.size() && end[j].kind == kShapeRecordChange && s.kind != kShapeRecordChange) ++j;
        if (j >= end.size()) break;
        const shape_step& e = end[j];
        if (s.kind == kShapeRecordChange) {
            if (e.kind == kShapeRecordChange) {
                s.move = mix(s.move, e.move);
                ++j;
            } else if (j > 0) {
                s.move = mix(s.move, end[j - 1].to);  // the end pen where the start record moves nowhere new
            }
            continue;
        }
        // A straight edge facing a curve is a curve whose control point is its middle.
        auto controlOf = [](const shape_step& x) {
            // Example: a straight edge from (0,0) to (10,0) facing a curve with control (5,10)
            // counts as control (5,0), so at t 0.5 the mixed control is (5,5).
            return x.kind == kShapeRecordCurved ? x.control : (x.from + x.to) / 2;
        };
        if (s.kind == kShapeRecordCurved || e.kind == kShapeRecordCurved) {
            s.control = mix(controlOf(s), controlOf(e));
            s.kind = kShapeRecordCurved;
        }
        // Points mix linearly: (0,0) against an end of (100,0) at t 0.25 gives (25,0).
        s.from = mix(s.from, e.from);
        s.to = mix(s.to, e.to);
        ++j;
    }
    // The mixed start steps then go through the same assembly as plain shapes.
    return AssembleLayers(start, fills, lines);
}

QPainterPath BuildGlyphPath(const FlashShape& glyph) {
    // Glyphs build one outline with no layers or strokes. An edge with a fill on one side only is
    // turned so that side is always on the same hand, and an edge between two fills is dropped.
    std::vector<shape_edge> edges;
    QPointF pen;
    size_t fill0 = 0, fill1 = 0;
    for (const shape_step& s : StepsOf(glyph)) {
        if (s.kind == kShapeRecordChange) {
            if (s.change->stateFillStyle0) fill0 = s.change->fillStyle0;
            if (s.change->stateFillStyle1) fill1 = s.change->fillStyle1;
            pen = s.move;
            continue;
        }
        shape_edge e{pen, s.control, s.to, s.kind == kShapeRecordCurved};
        if (fill1 != 0 && fill0 == 0)
            edges.push_back(e);
        else if (fill0 != 0 && fill1 == 0)
            edges.push_back(e.Reversed());
        else if (fill0 == 0 && fill1 == 0 && glyph.numFillBits == 0)
            edges.push_back(e);  // glyphs written without style indexes: every edge is outline
        pen = s.to;
    }
    return ChainEdges(edges);
}

// ---- Bitmaps ----

QImage DecodeSwfBitmap(const FSWFMovie& movie, const FlashIDEnabled& tag, std::string& error) {
    QImage image;
    if (auto* j1 = dynamic_cast<const FlashTagDefineBitsJPEG1*>(&tag)) {
        // JPEG1 data is joined with the movie's shared tables before decoding; JPEG2 and JPEG3
        // data go through CleanSwfJpeg first.
        image = LoadJpeg(JoinSwfJpegWithTables(movie.jpegTables.get(), *j1));
    } else if (auto* j2 = dynamic_cast<const FlashTagDefineBitsJPEG2*>(&tag)) {
        image = LoadJpeg(CleanSwfJpeg(j2->data));
    } else if (auto* j3 = dynamic_cast<const FlashTagDefineBitsJPEG3*>(&tag)) {
        image = LoadJpeg(CleanSwfJpeg(j3->jpegData));
        std::vector<uint8_t> alpha;
        // The alpha plane is applied only when the JPEG decoded and DecodeSwfJpegAlpha accepts it
        // for this width and height; otherwise the image stays as decoded, with no added alpha.
        if (!image.isNull() && !j3->alphaData.empty() &&
            DecodeSwfJpegAlpha(j3->alphaData, static_cast<uint32_t>(image.width()),
                               static_cast<uint32_t>(image.height()), alpha)) {
            // Non-premultiplied, so writing the alpha byte leaves the colour channels as they are.
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha[size_t(y) * image.width() + x]);
            }
        }
    } else if (auto* l = dynamic_cast<const FlashTagDefineBitsLossless*>(&tag)) {
        swf_argb_image bitmap;
        // The second argument tells the decoder whether the tag is also a
        // FlashTagDefineBitsLossless2. On failure the error text is whatever the decoder wrote.
        if (!DecodeSwfLosslessBitmap(*l, dynamic_cast<const FlashTagDefineBitsLossless2*>(&tag) != nullptr, bitmap,
                                     error))
            return {};
        return ToQImage(bitmap);
    } else {
        error = "not a bitmap";
        return {};
    }
    // Every JPEG kind that comes out null reports this same error.
    if (image.isNull()) error = "JPEG data does not decode";
    return image;
}

// ---- The renderer ----

CSwfFrameRenderer::CSwfFrameRenderer(const FSWFMovie& movie) : movie_(movie) {}

CSwfFrameRenderer::~CSwfFrameRenderer() = default;

void CSwfFrameRenderer::Problem(const std::string& text) {
    // Each distinct text is kept once, in the order it was first reported; repeats are dropped.
    if (problemSet_.insert(text).second) problems_.push_back(text);
}

QColor CSwfFrameRenderer::BackgroundAt(int frame) const {
    const auto& colors = movie_.mainTimeline.backgroundColors;
    // Background colours are keyed by the frame they start on, and upper_bound plus one step back
    // finds the latest start at or before the frame. With starts 0 and 5, frame 3 takes 0's colour
    // and frame 5 its own. Before any start the background is white, and negative frames read as
    // 0.
    auto it = colors.upper_bound(static_cast<uint32_t>(std::max(frame, 0)));
    if (it == colors.begin()) return Qt::white;
    --it;
    return QColor(Clamp255(it->second.r), Clamp255(it->second.g), Clamp255(it->second.b));
}

bool CSwfFrameRenderer::AffordDraw() {
    // Once either budget is spent, every later call in this frame refuses, so drawing stops
    // everywhere rather than skipping single characters.
    if (spent_) return false;
    // The draw that would exceed kMaxDrawsPerFrame is itself refused. The problem text names the
    // frame, so it is listed once per frame number.
    if (++draws_ <= kMaxDrawsPerFrame) return true;
    spent_ = true;
    Problem("frame " + std::to_string(frame_) + " places characters more than " + std::to_string(kMaxDrawsPerFrame) +
            " times; the rest is left out");
    return false;
}

bool CSwfFrameRenderer::AffordElements(int64_t elements) {
    if (spent_) return false;
    // The cost is added before the check, so a request that crosses kMaxElementsPerFrame is
    // refused whole, and so is every later one.
    elements_ += elements;
    if (elements_ <= kMaxElementsPerFrame) return true;
    spent_ = true;
    Problem("frame " + std::to_string(frame_) + " has outlines of more than " + std::to_string(kMaxElementsPerFrame) +
            " points to draw; the rest is left out");
    return false;
}

void CSwfFrameRenderer::DrawFrame(QPainter& painter, int frame) {
    // Budgets reset here at the start of every frame, and nowhere else; DrawFrameFitted and
    // RenderFrame both reach this call.
    frame_ = frame;
    draws_ = elements_ = 0;
    spent_ = false;
    std::vector<FDisplayRecord> list;
    movie_.mainTimeline.GetDisplayList(frame, list);
    // The top list starts from the identity colour transform at nesting 0.
    DrawList(painter, list, swf_color_xform(), 0);
}

void CSwfFrameRenderer::DrawFrameFitted(QPainter& painter, int frame, const QRectF& target) {
    painter.save();
    // The target gets the background even when the stage is empty and nothing else is drawn.
    painter.fillRect(target, BackgroundAt(frame));
    const FlashRect& stage = movie_.header.frame;
    const double w = stage.xmax - stage.xmin, h = stage.ymax - stage.ymin;
    if (w > 0 && h > 0 && !target.isEmpty()) {
        // Fits the whole stage, keeping its aspect, centred. An 11000 by 8000 stage in a 220 by 80
        // target scales by min(0.02, 0.01) = 0.01 and fills 110 by 80, leaving 55 pixels of
        // background on each side.
        const double scale = std::min(target.width() / w, target.height() / h);
        painter.setClipRect(target, Qt::IntersectClip);
        painter.translate(target.center());
        painter.scale(scale, scale);
        // Moves the stage centre to the origin, which the earlier translate puts at the target
        // centre.
        painter.translate(-(stage.xmin + w / 2), -(stage.ymin + h / 2));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        DrawFrame(painter, frame);
    }
    // Puts back the clip, transform and render hints for the caller.
    painter.restore();
}

QImage CSwfFrameRenderer::RenderFrame(int frame, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // White first; the background fill in DrawFrameFitted then covers the whole image.
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawFrameFitted(painter, frame, QRectF(QPointF(0, 0), QSizeF(size)));
    // Ends the painter before the image is returned, so all drawing on it is finished.
    painter.end();
    return image;
}

void CSwfFrameRenderer::DrawList(QPainter& painter, const std::vector<FDisplayRecord>& list,
                                 const swf_color_xform& cx, int nesting) {
    // Kept in device coordinates, so a mask holds whatever transform the masked character later
    // sets.
    struct mask {
        int clipDepth;
        QPainterPath area;  // device coordinates
    };
    std::vector<mask> masks;
    for (const FDisplayRecord& r : list) {
        // A clip layer masks the depths above it up to its clip depth.
        masks.erase(std::remove_if(masks.begin(), masks.end(), [&](const mask& m) { return m.clipDepth < r.depth; }),
                    masks.end());
        if (!(r.flags & kDisplayHasCharacter)) continue;
        // A spent budget ends the whole list, not just this record.
        if (!AffordDraw()) return;
        // The record's matrix applies first, then the painter's, so local maps the character
        // straight to the device.
        const QTransform local = ToQTransform(r.matrix) * painter.worldTransform();
        // Negative ratios read as 0, the morph's start.
        const int ratio = r.ratio < 0 ? 0 : r.ratio;
        // A clip layer is not drawn; only its filled outline is kept, as a mask for the depths
        // above it.
        if ((r.flags & kDisplayHasClipDepth) && r.clipDepth > 0) {
            masks.push_back({r.clipDepth, Outline(r.characterId, local, ratio, nesting)});
            continue;
        }
        // Saving the painter's whole state costs more than drawing a small shape, so only clips
        // save it; the transform is put back by hand, and what else a character changes (font,
        // pen) it sets itself before every use.
        const QTransform outer = painter.worldTransform();
        if (!masks.empty()) painter.save();
        for (const mask& m : masks) {
            // Masks are device paths, so each clip is set under the identity transform. The first
            // intersects any clip already on the painter, such as DrawFrameFitted's target
            // rectangle, and each later one narrows it further.
            painter.setWorldTransform(QTransform());
            painter.setClipPath(m.area, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        }
        painter.setWorldTransform(local);
        // The record's colour transform applies first, then the parent's.
        DrawCharacter(painter, r.characterId, cx.After(swf_color_xform::From(r.colorTransform)), ratio, nesting);
        // restore puts back the clip and the transform together. Without masks, only the transform
        // changed here, and it is put back on its own.
        if (!masks.empty())
            painter.restore();
        else
            painter.setWorldTransform(outer);
    }
}

const std::vector<FDisplayRecord>* CSwfFrameRenderer::ContainerList(uint16_t id, const FlashIDEnabled& tag) {
    // Lists are cached per character id and built only on first request.
    auto it = containerLists_.find(id);
    if (it != containerLists_.end()) return &it->second;
    std::vector<FDisplayRecord> list;
    if (auto* sprite = dynamic_cast<const FlashTagSprite*>(&tag)) {
        // A sprite shows its first frame's display list, whatever frame the main timeline is on.
        sprite->timeline.GetDisplayList(0, list);
    } else if (const std::vector<FlashButtonRecord>* records = ButtonRecords(tag)) {
        // A button that nobody presses shows its up state.
        for (const FlashButtonRecord& b : *records) {
            if (!(b.stateFlags & kButtonUp)) continue;
            FDisplayRecord r;
            r.flags = kDisplayHasCharacter;
            r.characterId = b.characterId;
            r.depth = b.depth;
            r.matrix = b.matrix;
            r.colorTransform = b.colorTransform;
            list.push_back(r);
        }
        // A stable sort, so records on the same depth keep their order in the button.
        std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.depth < y.depth; });
    } else {
        // Not cached. DrawCharacter asks only for sprites and buttons, and Outline only for
        // sprites, so neither gets null.
        return nullptr;
    }
    return &containerLists_.emplace(id, std::move(list)).first->second;
}

const std::vector<swf_shape_layer>* CSwfFrameRenderer::ShapeLayers(uint16_t id) {
    // Only built shapes are cached; an id that is not a shape repeats the dictionary lookup and
    // cast on every call.
    auto it = shapes_.find(id);
    if (it != shapes_.end()) return &it->second;
    auto c = movie_.dictionary.find(id);
    if (c == movie_.dictionary.end()) return nullptr;
    auto* shape = dynamic_cast<const FlashTagDefineShapeBase*>(c->second.get());
    if (!shape) return nullptr;
    return &shapes_.emplace(id, BuildShapeLayers(shape->shape)).first->second;
}

const QImage* CSwfFrameRenderer::Bitmap(uint16_t id) {
    auto it = bitmaps_.find(id);
    // A failed decode is cached as a null image, so it is neither decoded nor reported again, and
    // callers keep getting null.
    if (it != bitmaps_.end()) return it->second.isNull() ? nullptr : &it->second;
    QImage image;
    auto c = movie_.dictionary.find(id);
    if (c == movie_.dictionary.end()) {
        Problem("bitmap " + std::to_string(id) + " is not defined");
    } else {
        std::string error;
        image = DecodeSwfBitmap(movie_, *c->second, error);
        if (image.isNull()) Problem("bitmap " + std::to_string(id) + ": " + error);
    }
    // operator[] creates the slot for an id seen here for the first time.
    auto& slot = bitmaps_[id];
    slot = image;
    return slot.isNull() ? nullptr : &slot;
}

void CSwfFrameRenderer::DrawLayers(QPainter& painter, const std::vector<swf_shape_layer>& layers,
                                   const swf_color_xform& cx) {
    // The whole shape is charged up front; if it does not fit, none of it is drawn.
    if (!AffordElements(ElementsOf(layers))) return;
    // Strokes keep at least one device pixel, as a hairline does.
    const double deviceScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    for (const swf_shape_layer& layer : layers) {
        // Within a layer, fills go before strokes, and each layer draws above the last. A fill
        // path with no matching style is skipped.
        for (size_t i = 0; i < layer.fillPaths.size() && i < layer.fills.styles.size(); ++i) {
            const QPainterPath& path = layer.fillPaths[i];
            if (path.isEmpty()) continue;
            const FlashFillStyle* style = layer.fills.styles[i].get();
            if (auto* solid = dynamic_cast<const FlashFillStyleSolid*>(style)) {
                painter.fillPath(path, cx.Apply(solid->color));
            } else if (auto* gradient = dynamic_cast<const FlashFillStyleGradient*>(style)) {
                painter.fillPath(path, GradientBrush(*gradient, cx));
            } else if (auto* bitmap = dynamic_cast<const FlashFillStyleBitmap*>(style)) {
                const QImage* image = Bitmap(bitmap->bitmapId);
                // A bitmap that failed to decode leaves its fill empty.
                if (!image) continue;
                // Colouring touches every pixel of the bitmap at every draw.
                if (!cx.IsIdentity() && !AffordElements(int64_t(image->width()) * image->height() / 16)) return;
                const QImage shown = Transformed(*image, cx);
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform, bitmap->smoothed != 0);
                // A repeating bitmap is tiled as a brush in the bitmap matrix's space. Otherwise
                // one copy is drawn at that matrix's origin, clipped to the fill path.
                if (bitmap->repeating) {
                    QBrush brush(shown);
                    brush.setTransform(ToQTransform(bitmap->matrix));
                    painter.fillPath(path, brush);
                } else {
                    painter.setClipPath(path, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
                    painter.setWorldTransform(ToQTransform(bitmap->matrix) * painter.worldTransform());
                    painter.drawImage(QPointF(0, 0), shown);
                }
                // Drops the clip, transform and smoothing hint set for this one fill.
                painter.restore();
            }
        }
        for (size_t i = 0; i < layer.linePaths.size() && i < layer.lines.styles.size(); ++i) {
            const QPainterPath& path = layer.linePaths[i];
            if (path.isEmpty()) continue;
            const FlashLineStyle& style = layer.lines.styles[i];
            QPen pen(cx.Apply(style.color));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            // Example: at scale 0.05 a 20-unit line is 1.0 pixel and keeps its width, while a
            // 10-unit line would be 0.5 and gets a 1-pixel cosmetic pen instead.
            if (style.width * deviceScale < 1.0) {
                pen.setCosmetic(true);
                pen.setWidthF(1.0);
            } else {
                pen.setWidthF(style.width);
            }
            painter.strokePath(path, pen);
        }
    }
}

const QPainterPath* CSwfFrameRenderer::GlyphPath(uint16_t font, uint16_t glyph) {
    // Packs the two 16-bit ids into one key: font 3, glyph 7 gives 196615.
    const uint32_t key = uint32_t(font) << 16 | glyph;
    auto it = glyphs_.find(key);
    // Built glyphs are cached. A missing font or glyph is not cached and returns null on every
    // call.
    if (it != glyphs_.end()) return &it->second;
    auto c = movie_.dictionary.find(font);
    if (c == movie_.dictionary.end()) return nullptr;
    const std::vector<FlashShape>* shapes = nullptr;
    if (auto* f1 = dynamic_cast<const FlashTagDefineFont*>(c->second.get())) shapes = &f1->glyphs;
    // Either font kind supplies the glyph array; a glyph index past its end gives null.
    if (auto* f2 = dynamic_cast<const FlashTagDefineFont2*>(c->second.get())) shapes = &f2->glyphs;
    if (!shapes || glyph >= shapes->size()) return nullptr;
    return &glyphs_.emplace(key, BuildGlyphPath((*shapes)[glyph])).first->second;
}

void CSwfFrameRenderer::DrawText(QPainter& painter, const FlashIDEnabled& tag, const swf_color_xform& cx) {
    if (auto* text = dynamic_cast<const FlashTagDefineTextBase*>(&tag)) {
        // The text's matrix goes on top of the painter's, and DrawList puts the transform back
        // after the character.
        painter.setWorldTransform(ToQTransform(text->matrix) * painter.worldTransform());
        uint16_t font = 0;
        double height = 0, x = 0, y = 0;
        // Font, height, pen position and colour carry over from record to record until a style
        // record changes them. Before any style record, the colour is black passed through the
        // transform.
        QColor color = cx.Apply(FlashRGBA(0, 0, 0));
        for (const auto& record : text->records) {
            if (auto* style = dynamic_cast<const FlashTextRecordStyle*>(record.get())) {
                if (style->hasFont) {
                    font = style->fontId;
                    height = style->textHeight;
                }
                if (style->hasColor) color = cx.Apply(style->color);
                if (style->hasXOffset) x = style->xOffset;
                if (style->hasYOffset) y = style->yOffset;
            } else if (auto* glyphs = dynamic_cast<const FlashTextRecordGlyph*>(record.get())) {
                for (const FlashGlyphEntry& g : glyphs->glyphs) {
                    // Glyph outlines are drawn on a 1024-unit em square.
                    if (const QPainterPath* path = GlyphPath(font, g.glyphIndex)) {
                        // Each glyph costs at least one element, so empty glyphs still count.
                        if (!AffordElements(std::max(path->elementCount(), 1))) return;
                        // A text height of 240 scales the em square by 240/1024 = 0.234375, before
                        // the pen offset moves it into place.
                        QTransform at = QTransform::fromScale(height / 1024.0, height / 1024.0) *
                                        QTransform::fromTranslate(x, y);
                        painter.fillPath(at.map(*path), color);
                    } else {
                        Problem("text glyph " + std::to_string(g.glyphIndex) + " of font " + std::to_string(font) +
                                " is not defined");
                    }
                    // The pen advances even past a glyph that could not be drawn, keeping the rest
                    // of the line in place.
                    x += g.advance;
                }
            }
        }
    } else if (auto* box = dynamic_cast<const FlashTagDefineEditBox*>(&tag)) {
        if (!(box->flags & kEditHasText) || box->initialText.empty()) return;
        if (!AffordElements(static_cast<int64_t>(box->initialText.size()))) return;
        QString text = QString::fromStdString(box->initialText);
        // Text that starts with a tag is read as HTML, and only its plain text is drawn.
        if (text.trimmed().startsWith('<')) text = QTextDocumentFragment::fromHtml(text).toPlainText();
        QFont font = painter.font();
        // The pixel size is the box's font height, but never below 20.
        font.setPixelSize(std::max<int>(box->fontHeight, 20));
        painter.setFont(font);
        painter.setPen(cx.Apply((box->flags & kEditHasTextColor) ? box->color : FlashRGBA(0, 0, 0)));
        const QRectF bounds(box->bounds.xmin, box->bounds.ymin, box->bounds.xmax - box->bounds.xmin,
                            box->bounds.ymax - box->bounds.ymin);
        // Align 1 is right, 2 is centred and any other value left; the margins narrow the bounds
        // on their own sides.
        const int align = box->align == 1 ? Qt::AlignRight : box->align == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        painter.drawText(bounds.adjusted(box->leftMargin, 0, -box->rightMargin, 0), align | Qt::TextWordWrap, text);
    }
}

void CSwfFrameRenderer::DrawCharacter(QPainter& painter, uint16_t id, const swf_color_xform& cx, int ratio,
                                      int nesting) {
    auto c = movie_.dictionary.find(id);
    if (c == movie_.dictionary.end()) {
        Problem("character " + std::to_string(id) + " is not defined");
        return;
    }
    const FlashIDEnabled* tag = c->second.get();
    // Shapes are tried first, through the cache, then sprites, morph shapes, text and buttons;
    // anything else is reported by its tag name.
    if (const auto* layers = ShapeLayers(id)) {
        DrawLayers(painter, *layers, cx);
    } else if (dynamic_cast<const FlashTagSprite*>(tag)) {
        // Sprites nested past kMaxNesting are reported, while buttons past that depth are dropped
        // without a report.
        if (nesting >= kMaxNesting) {
            Problem("sprite " + std::to_string(id) + " nests too deep");
            return;
        }
        // ContainerList is never null here, since the tag is a sprite.
        DrawList(painter, *ContainerList(id, *tag), cx, nesting + 1);
    } else if (auto* morph = dynamic_cast<const FlashTagDefineMorphShape*>(tag)) {
        // Morph layers are built anew for every draw, because the ratio differs from one placement
        // to the next.
        DrawLayers(painter, BuildMorphLayers(*morph, ratio), cx);
    } else if (dynamic_cast<const FlashTagDefineTextBase*>(tag) || dynamic_cast<const FlashTagDefineEditBox*>(tag)) {
        DrawText(painter, *tag, cx);
    } else if (ButtonRecords(*tag)) {
        if (nesting >= kMaxNesting) return;
        DrawList(painter, *ContainerList(id, *tag), cx, nesting + 1);
    } else {
        Problem("no drawing for " + flash_tag_name(tag->code));
    }
}

QPainterPath CSwfFrameRenderer::Outline(uint16_t id, const QTransform& to, int ratio, int nesting) {
    QPainterPath area;
    // Winding fill, so the united outlines of several fills and children count as one covered
    // area.
    area.setFillRule(Qt::WindingFill);
    // Each fill path is mapped to the device and united in. The budget charges the path plus the
    // area built so far, since the union works on both.
    auto addLayers = [&](const std::vector<swf_shape_layer>& layers) {
        for (const auto& layer : layers)
            for (const QPainterPath& p : layer.fillPaths)
                if (!p.isEmpty() && AffordElements(p.elementCount() + area.elementCount()))
                    area = area.united(to.map(p));
    };
    auto c = movie_.dictionary.find(id);
    // An undefined character masks nothing and gives the empty area.
    if (c == movie_.dictionary.end()) return area;
    const FlashIDEnabled* tag = c->second.get();
    if (const auto* layers = ShapeLayers(id)) {
        addLayers(*layers);
    } else if (auto* morph = dynamic_cast<const FlashTagDefineMorphShape*>(tag)) {
        addLayers(BuildMorphLayers(*morph, ratio));
    } else if (dynamic_cast<const FlashTagSprite*>(tag)) {
        if (nesting >= kMaxNesting) return area;
        for (const FDisplayRecord& r : *ContainerList(id, *tag)) {
            // The children's own clip layers are skipped, so a sprite's mask is the union of the
            // children it draws.
            if (!(r.flags & kDisplayHasCharacter) || ((r.flags & kDisplayHasClipDepth) && r.clipDepth > 0)) continue;
            if (!AffordDraw()) break;
            const QPainterPath inner =
                Outline(r.characterId, ToQTransform(r.matrix) * to, r.ratio < 0 ? 0 : r.ratio, nesting + 1);
            if (!inner.isEmpty() && AffordElements(inner.elementCount() + area.elementCount()))
                area = area.united(inner);
        }
    } else if (auto* text = dynamic_cast<const FlashTagDefineTextBase*>(tag)) {
        // Text masks by its bounds rectangle, not by its glyphs; any kind not handled in these
        // branches gives the empty area.
        const FlashRect& b = text->bounds;
        QPainterPath box;
        box.addRect(QRectF(b.xmin, b.ymin, b.xmax - b.xmin, b.ymax - b.ymin));
        area = area.united((ToQTransform(text->matrix) * to).map(box));
    }
    return area;
}
