// Fill and line styles, shape records, shapes and the DefineShape tags.
#include "swf/flash_shape.h"

#include <algorithm>
#include <string>

#include "swf/flash_header.h"
#include "swf/flash_visitor.h"
#include "swf/swf_warnings.h"

namespace {

// Returns a copy with hasAlpha set, so the caller's color keeps its own flag and Write emits the
// alpha byte only when asked.
FlashRGBA WithAlpha(FlashRGBA c, bool alpha) {
    c.hasAlpha = alpha ? 1 : 0;
    return c;
}

// Reads n raw bits and passes them through SignExtend32 with the same width, giving the signed
// delta fields of the edge and move records.
int32_t ReadSignedBits(flash_bit_reader& bits, int n) { return static_cast<int32_t>(SignExtend32(bits.ReadRaw(n), n)); }

// Edge fields are NumBits + 2 wide with NumBits in 4 bits: at most 17 bits.
int EdgeWidth(std::initializer_list<int32_t> values) {
    // Takes the largest SignedFieldBits of all deltas, because every delta of one edge shares a
    // single width. Subtracting 2 matches the stored field, which is NumBits + 2. The value is
    // then clamped to 1..15 so it fits the 4-bit field. Example: a widest width of 10 gives w = 8,
    // and the deltas are written as 10 bits.
    int w = 0;
    for (int32_t v : values) w = std::max(w, SignedFieldBits(v));
    w -= 2;
    return std::clamp(w, 1, 15);
}

// Writes zero bits up to the next byte boundary. Example: 13 bits written gives rest 5, so 3 zero
// bits are added. The new-style arrays in a change record need this because they are byte data.
void PadToByte(flash_bit_buffer& bits) {
    int rest = bits.bit_count() % 8;
    if (rest) bits.WriteBits(0, 8 - rest);
}

}  // namespace

// ---- Fill styles ----

void FlashFillStyleSolid::Write(flash_ostream& out) {
    // Type byte 0x00 is the one the array reader maps back to a solid fill.
    out.PutByte(0x00);
    WithAlpha(color, version > 2).Write(out);
}

void FlashFillStyleSolid::Read(flash_istream& in) {
    // Skips the type byte, which the array reader peeked and then put back.
    ReadU8(in);
    // The alpha byte is present only when version > 2, the same test Write uses, so both sides
    // agree on the color width.
    color.hasAlpha = version > 2 ? 1 : 0;
    color.Read(in);
}

void FlashGradientRecord::Write(flash_ostream& out) const {
    // The count is a single byte, so at most 255 stops are written. A stop with no matching color
    // gets a default FlashRGBA, so the record stays well-formed.
    size_t n = std::min<size_t>(ratios.size(), 255);
    out.PutByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        out.PutByte(ratios[i]);
        WithAlpha(i < colors.size() ? colors[i] : FlashRGBA(), version > 2).Write(out);
    }
}

void FlashGradientRecord::Read(flash_istream& in) {
    ratios.clear();
    colors.clear();
    int n = ReadU8(in);
    // Stops early if the stream fails, so a truncated gradient keeps only the stops read so far.
    for (int i = 0; i < n && in.good(); ++i) {
        ratios.push_back(ReadU8(in));
        FlashRGBA c;
        c.hasAlpha = version > 2 ? 1 : 0;
        c.Read(in);
        colors.push_back(c);
    }
}

void FlashFillStyleGradient::Write(flash_ostream& out) {
    out.PutByte(type);
    matrix.Write(out);
    // The gradient takes the fill's version before writing, because its colors carry alpha only
    // when version > 2.
    gradient.SetVersion(version);
    gradient.Write(out);
}

void FlashFillStyleGradient::Read(flash_istream& in) {
    type = ReadU8(in);
    matrix.Read(in);
    gradient.SetVersion(version);
    gradient.Read(in);
}

void FlashFillStyleBitmap::Write(flash_ostream& out) {
    out.RequireCharacter(bitmapId);
    // The flag byte is 0x40, with bit 0 set when the fill does not repeat and bit 1 set when it is
    // not smoothed. Repeating and smoothed gives 0x40, and neither gives 0x43. These are the
    // values that Read's switch accepts.
    out.PutByte(static_cast<uint8_t>(0x40 | (repeating ? 0 : 1) | (smoothed ? 0 : 2)));
    WriteU16(out, bitmapId);
    matrix.Write(out);
}

void FlashFillStyleBitmap::Read(flash_istream& in) {
    uint8_t type = ReadU8(in);
    // This is the inverse of Write: a clear bit means the feature is on.
    repeating = (type & 1) ? 0 : 1;
    smoothed = (type & 2) ? 0 : 1;
    bitmapId = ReadU16(in);
    matrix.Read(in);
}

// Without the extended form, the count is one byte capped at 255. With it, a count below 255 is
// one byte, and anything larger becomes the escape 0xFF followed by a 16-bit count capped at
// 0xFFFF. The return value is the count actually written, so callers emit exactly that many
// styles. Example: 300 styles become FF followed by 300 as U16.
size_t WriteStyleCount(flash_ostream& out, size_t count, bool extended) {
    if (!extended) {
        count = std::min<size_t>(count, 255);
        out.PutByte(static_cast<uint8_t>(count));
        return count;
    }
    count = std::min<size_t>(count, 0xFFFF);
    // Exactly 255 must also take the escape, because a lone 0xFF byte is read as the escape
    // marker.
    if (count < 255) {
        out.PutByte(static_cast<uint8_t>(count));
    } else {
        out.PutByte(0xFF);
        WriteU16(out, static_cast<uint16_t>(count));
    }
    return count;
}

uint32_t ReadStyleCount(flash_istream& in, bool extended) {
    uint32_t n = ReadU8(in);
    // Without the extended form, 0xFF is a plain count of 255.
    if (n == 0xFF && extended) n = ReadU16(in);
    return n;
}

FlashFillStyleArray::FlashFillStyleArray(const FlashFillStyleArray& o) : FlashVersionEnabled(o) {
    // Deep copy through Clone; null slots stay null.
    for (const auto& s : o.styles) styles.push_back(s ? s->Clone() : nullptr);
}

FlashFillStyleArray& FlashFillStyleArray::operator=(const FlashFillStyleArray& o) {
    // The self-assignment guard is needed: clearing styles first would destroy the source being
    // copied.
    if (this != &o) {
        FlashVersionEnabled::operator=(o);
        styles.clear();
        for (const auto& s : o.styles) styles.push_back(s ? s->Clone() : nullptr);
    }
    return *this;
}

void FlashFillStyleArray::Write(flash_ostream& out) {
    // A null slot is written as a plain black fill: the count must match what follows.
    size_t n = WriteStyleCount(out, styles.size(), version > 1);
    if (n < styles.size())
        SwfWarn("FlashFillStyleArray: styles left out",
                "FlashFillStyleArray: " + std::to_string(styles.size() - n) +
                    " styles beyond the version's limit are left out");
    // Only the first n styles are written, so the count byte and the data that follows agree.
    for (size_t i = 0; i < n; ++i) {
        if (!styles[i]) {
            FlashFillStyleSolid black(FlashRGBA(0, 0, 0, 255, 0));
            black.SetVersion(version);
            black.Write(out);
            continue;
        }
        styles[i]->SetVersion(version);
        styles[i]->Write(out);
    }
}

// Each style's type is peeked with get and unget, so the style's own Read still sees its type
// byte. A negative result means end of data and stops the loop.
void FlashFillStyleArray::Read(flash_istream& in) {
    styles.clear();
    uint32_t n = ReadStyleCount(in, version > 1);
    for (uint32_t i = 0; i < n && in.good(); ++i) {
        int type = in.get();
        if (type < 0) break;
        in.unget();
        std::unique_ptr<FlashFillStyle> style;
        switch (type) {
            // The opaque black color is only a starting value; Read overwrites it.
            case 0x00: style = std::make_unique<FlashFillStyleSolid>(FlashRGBA(0, 0, 0, 255, 0)); break;
            case 0x10:
            case 0x12: style = std::make_unique<FlashFillStyleGradient>(static_cast<uint8_t>(type)); break;
            case 0x40:
            case 0x41:
            case 0x42:
            case 0x43: style = std::make_unique<FlashFillStyleBitmap>(); break;
            // For an unknown type, only that one type byte is consumed, and the next byte is tried
            // as a new type. The skipped entry still counts toward n.
            default:
                SwfWarn("FlashFillStyleArray: Invalid type", "FlashFillStyleArray: Invalid type " + std::to_string(type));
                in.get();
                continue;
        }
        // The version must be set before Read, since it decides whether colors carry alpha.
        style->SetVersion(version);
        style->Read(in);
        styles.push_back(std::move(style));
    }
}

void FlashFillStyleArray::ReplaceID(uint16_t oldId, uint16_t newId) {
    // Forwards the ID change to every non-null fill, so bitmap fills can update their bitmapId.
    for (auto& s : styles)
        if (s) s->ReplaceID(oldId, newId);
}

void FlashLineStyle::Write(flash_ostream& out) const {
    // The width is a 16-bit value; the color carries alpha only when version > 2.
    WriteU16(out, width);
    WithAlpha(color, version > 2).Write(out);
}

void FlashLineStyle::Read(flash_istream& in) {
    width = ReadU16(in);
    color.hasAlpha = version > 2 ? 1 : 0;
    color.Read(in);
}

void FlashLineStyleArray::Write(flash_ostream& out) {
    size_t n = WriteStyleCount(out, styles.size(), version > 1);
    if (n < styles.size())
        SwfWarn("FlashLineStyleArray: styles left out",
                "FlashLineStyleArray: " + std::to_string(styles.size() - n) +
                    " styles beyond the version's limit are left out");
    for (size_t i = 0; i < n; ++i) {
        // Each style takes the array's version before writing, so all colors share one width.
        styles[i].SetVersion(version);
        styles[i].Write(out);
    }
}

void FlashLineStyleArray::Read(flash_istream& in) {
    styles.clear();
    uint32_t n = ReadStyleCount(in, version > 1);
    for (uint32_t i = 0; i < n && in.good(); ++i) {
        FlashLineStyle s;
        s.SetVersion(version);
        // The opaque black color is a starting value that Read overwrites.
        s.color = FlashRGBA(0, 0, 0, 255, 0);
        s.Read(in);
        // A style cut short by a failed read is not kept.
        if (in.fail()) break;
        styles.push_back(s);
    }
}

// ---- Shape records ----

void FlashShapeRecordChange::Write(flash_bit_buffer& bits, FlashShapeRecordContext& context) {
    // The type bit is 0, followed by five flags in the order that ReadRecords decodes them, bit 4
    // down to bit 0. All-false flags would read back as the end record.
    bits.WriteBits(0, 1);
    bits.WriteBits(stateNewStyles ? 1 : 0, 1);
    bits.WriteBits(stateLineStyle ? 1 : 0, 1);
    bits.WriteBits(stateFillStyle1 ? 1 : 0, 1);
    bits.WriteBits(stateFillStyle0 ? 1 : 0, 1);
    bits.WriteBits(stateMoveTo ? 1 : 0, 1);
    if (stateMoveTo) {
        // Both move deltas share one width: the wider of the two, capped at 31 so it fits the
        // 5-bit field.
        int n = std::min(std::max(SignedFieldBits(moveDeltaY), SignedFieldBits(moveDeltaX)), 31);
        bits.WriteBits(static_cast<uint32_t>(n), 5);
        bits.WriteBits(static_cast<uint32_t>(moveDeltaX), n);
        bits.WriteBits(static_cast<uint32_t>(moveDeltaY), n);
    }
    // Style indices use the context's current widths, which an earlier new-styles record may have
    // changed.
    if (stateFillStyle0) bits.WriteBits(fillStyle0, context.fillBits);
    if (stateFillStyle1) bits.WriteBits(fillStyle1, context.fillBits);
    if (stateLineStyle) bits.WriteBits(lineStyle, context.lineBits);
    // The style arrays are byte data, so the bit stream is padded first. The arrays are then
    // serialized and fed back byte by byte, which at a byte boundary equals writing them directly.
    if (stateNewStyles) {
        PadToByte(bits);
        flash_ostream scratch;
        flash_ostrstream styles_out(context.out ? *context.out : scratch);
        fillStyles.SetVersion(version);
        lineStyles.SetVersion(version);
        fillStyles.Write(styles_out);
        lineStyles.Write(styles_out);
        for (uint8_t b : styles_out.bytes()) bits.WriteBits(b, 8);
        // The new widths come from the style counts, capped at 15 for the 4-bit fields. They are
        // written after the arrays and stored in the context, so later records use them.
        int nf = std::min(BitsNeeded(static_cast<uint32_t>(fillStyles.styles.size())), 15);
        int nl = std::min(BitsNeeded(static_cast<uint32_t>(lineStyles.styles.size())), 15);
        bits.WriteBits(static_cast<uint32_t>(nf), 4);
        bits.WriteBits(static_cast<uint32_t>(nl), 4);
        context.fillBits = nf;
        context.lineBits = nl;
    }
}

void FlashShapeRecordChange::Read(flash_bit_reader& bits, FlashShapeRecordContext& context) {
    // The type bit and flags have already been consumed by ReadRecords.
    if (stateMoveTo) {
        int n = static_cast<int>(bits.ReadRaw(5));
        moveDeltaX = ReadSignedBits(bits, n);
        moveDeltaY = ReadSignedBits(bits, n);
    }
    if (stateFillStyle0) fillStyle0 = static_cast<uint16_t>(bits.ReadRaw(context.fillBits));
    if (stateFillStyle1) fillStyle1 = static_cast<uint16_t>(bits.ReadRaw(context.fillBits));
    if (stateLineStyle) lineStyle = static_cast<uint16_t>(bits.ReadRaw(context.lineBits));
    // The style arrays are read from the byte stream, so the bit reader ends its record first. The
    // two 4-bit widths that follow then replace the context's widths for later records.
    if (stateNewStyles && context.in) {
        bits.EndRecord();
        fillStyles.SetVersion(version);
        lineStyles.SetVersion(version);
        fillStyles.Read(*context.in);
        lineStyles.Read(*context.in);
        context.fillBits = static_cast<int32_t>(bits.ReadRaw(4));
        context.lineBits = static_cast<int32_t>(bits.ReadRaw(4));
    }
}

void FlashShapeRecordStraight::Write(flash_bit_buffer& bits, FlashShapeRecordContext&) {
    // The type bits are 1 then 1 (straight edge), followed by the 4-bit width.
    int w = EdgeWidth({deltaX, deltaY});
    bits.WriteBits(1, 1);
    bits.WriteBits(1, 1);
    bits.WriteBits(static_cast<uint32_t>(w), 4);
    // A general line carries both deltas, and a horizontal one carries only X. Everything else,
    // including a zero-length edge, is written as vertical with deltaY.
    if (deltaX != 0 && deltaY != 0) {
        bits.WriteBits(1, 1);
        bits.WriteBits(static_cast<uint32_t>(deltaX), w + 2);
        bits.WriteBits(static_cast<uint32_t>(deltaY), w + 2);
    } else if (deltaX != 0) {
        bits.WriteBits(0, 2);
        bits.WriteBits(static_cast<uint32_t>(deltaX), w + 2);
    } else {
        bits.WriteBits(1, 2);  // general 0, vertical 1
        bits.WriteBits(static_cast<uint32_t>(deltaY), w + 2);
    }
}

void FlashShapeRecordStraight::Read(flash_bit_reader& bits, FlashShapeRecordContext&) {
    // The stored width is the field size minus 2; the type bits were already read by ReadRecords.
    int n = static_cast<int>(bits.ReadRaw(4)) + 2;
    if (bits.ReadRaw(1)) {
        deltaX = ReadSignedBits(bits, n);
        deltaY = ReadSignedBits(bits, n);
    } else if (bits.ReadRaw(1)) {
        deltaX = 0;
        deltaY = ReadSignedBits(bits, n);
    } else {
        deltaX = ReadSignedBits(bits, n);
        deltaY = 0;
    }
}

void FlashShapeRecordCurved::Write(flash_bit_buffer& bits, FlashShapeRecordContext&) {
    // The type bits are 1 then 0 (curve). All four deltas share one width. Control comes before
    // anchor, the order Read expects.
    int w = EdgeWidth({anchorDeltaX, anchorDeltaY, controlDeltaX, controlDeltaY});
    bits.WriteBits(1, 1);
    bits.WriteBits(0, 1);
    bits.WriteBits(static_cast<uint32_t>(w), 4);
    for (int32_t v : {controlDeltaX, controlDeltaY, anchorDeltaX, anchorDeltaY})
        bits.WriteBits(static_cast<uint32_t>(v), w + 2);
}

void FlashShapeRecordCurved::Read(flash_bit_reader& bits, FlashShapeRecordContext&) {
    int n = static_cast<int>(bits.ReadRaw(4)) + 2;
    controlDeltaX = ReadSignedBits(bits, n);
    controlDeltaY = ReadSignedBits(bits, n);
    anchorDeltaX = ReadSignedBits(bits, n);
    anchorDeltaY = ReadSignedBits(bits, n);
}

// Six zero bits: type 0 with all flags clear, which ReadRecords treats as the end of the shape.
void FlashShapeRecordEnd::Write(flash_bit_buffer& bits, FlashShapeRecordContext&) { bits.WriteBits(0, 6); }

// ---- Shapes ----

void FlashShape::AddRecord(const FlashShapeRecordChange& r) {
    // recordOrder keeps the interleaving of the three per-kind vectors. The index is taken before
    // push_back, so it is the new element's position.
    recordOrder.emplace_back(kShapeRecordChange, static_cast<int32_t>(changeRecords.size()));
    changeRecords.push_back(r);
}

void FlashShape::AddRecord(const FlashShapeRecordStraight& r) {
    recordOrder.emplace_back(kShapeRecordStraight, static_cast<int32_t>(straightRecords.size()));
    straightRecords.push_back(r);
}

void FlashShape::AddRecord(const FlashShapeRecordCurved& r) {
    recordOrder.emplace_back(kShapeRecordCurved, static_cast<int32_t>(curvedRecords.size()));
    curvedRecords.push_back(r);
}

void FlashShape::WriteRecords(flash_bit_buffer& bits, FlashShapeRecordContext& context, const int* version) {
    // Walks the records in their original order. An entry whose index is past its vector's end is
    // skipped.
    for (const auto& [kind, index] : recordOrder) {
        FlashShapeRecord* r = nullptr;
        size_t i = static_cast<size_t>(index);
        if (kind == kShapeRecordChange && i < changeRecords.size()) r = &changeRecords[i];
        if (kind == kShapeRecordStraight && i < straightRecords.size()) r = &straightRecords[i];
        if (kind == kShapeRecordCurved && i < curvedRecords.size()) r = &curvedRecords[i];
        if (!r) continue;
        // The version is applied only when one is given; otherwise each record keeps its own.
        if (version) r->SetVersion(*version);
        r->Write(bits, context);
    }
    // The end record is always appended, even for an empty shape.
    FlashShapeRecordEnd().Write(bits, context);
}

void FlashShape::ReadRecords(flash_bit_reader& bits, FlashShapeRecordContext& context, const int* version) {
    // Every record takes at least six bits, so a shape ends by the end of the data at the latest:
    // missing bytes read as 0, which is the end record.
    for (;;) {
        // A type bit of 0 means a change record, unless its five flags are all 0, which marks the
        // end.
        if (bits.ReadRaw(1) == 0) {
            uint32_t flags = bits.ReadRaw(5);
            if (flags == 0) break;
            FlashShapeRecordChange r;
            // Without a version, records read with version 1.
            r.SetVersion(version ? *version : 1);
            r.stateNewStyles = (flags >> 4) & 1;
            r.stateLineStyle = (flags >> 3) & 1;
            r.stateFillStyle1 = (flags >> 2) & 1;
            r.stateFillStyle0 = (flags >> 1) & 1;
            r.stateMoveTo = flags & 1;
            r.Read(bits, context);
            AddRecord(r);
        } else if (bits.ReadRaw(1)) {
            FlashShapeRecordStraight r;
            r.SetVersion(version ? *version : 1);
            r.Read(bits, context);
            AddRecord(r);
        } else {
            FlashShapeRecordCurved r;
            r.SetVersion(version ? *version : 1);
            r.Read(bits, context);
            AddRecord(r);
        }
        // Stops on stream failure, for example a failed read of a new-styles record.
        if (context.in && context.in->fail()) break;
    }
    bits.EndRecord();
}

void FlashShape::Write(flash_ostream& out, uint16_t fillBits, uint16_t lineBits) {
    // The widths come from the caller, clamped to 1..15 to fit the 4-bit fields. The clamped
    // values are kept in numFillBits and numLineBits.
    numFillBits = std::clamp<uint16_t>(fillBits, 1, 15);
    numLineBits = std::clamp<uint16_t>(lineBits, 1, 15);
    flash_bit_buffer bits(out);
    bits.WriteBits(numFillBits, 4);
    bits.WriteBits(numLineBits, 4);
    // There is no input stream while writing. The output stream is passed so new-styles records
    // can serialize their arrays.
    FlashShapeRecordContext context{numFillBits, numLineBits, nullptr, &out};
    // A null version leaves each record's own version in place.
    WriteRecords(bits, context, nullptr);
    bits.Flush();
}

void FlashShape::Read(flash_istream& in) {
    flash_bit_reader bits(in);
    FlashShapeRecordContext context;
    context.in = &in;
    // The shape starts with the 4-bit fill and line index widths used by the first records.
    context.fillBits = static_cast<int32_t>(bits.ReadRaw(4));
    context.lineBits = static_cast<int32_t>(bits.ReadRaw(4));
    ReadRecords(bits, context, nullptr);
}

bool FlashShape::ComputeBounds(FlashRect& bounds) const {
    // The rectangle stays empty and the result is false when no edge is found.
    bounds = FlashRect();
    bool any = false;
    // The pen is summed in 64 bits, so long chains of deltas do not overflow before the cast to 32
    // bits.
    int64_t x = 0, y = 0;
    auto collect = [&](int64_t px, int64_t py) {
        auto x32 = static_cast<int32_t>(px), y32 = static_cast<int32_t>(py);
        // The first collected point seeds all four sides of the bounds.
        if (!any) {
            bounds = FlashRect(x32, y32, x32, y32);
            any = true;
            return;
        }
        bounds.xmin = std::min(bounds.xmin, x32);
        bounds.ymin = std::min(bounds.ymin, y32);
        bounds.xmax = std::max(bounds.xmax, x32);
        bounds.ymax = std::max(bounds.ymax, y32);
    };
    for (const auto& [kind, index] : recordOrder) {
        size_t i = static_cast<size_t>(index);
        if (kind == kShapeRecordChange && i < changeRecords.size()) {
            const auto& r = changeRecords[i];
            // A move sets the pen to its deltas as an absolute position. A change record without a
            // move leaves the pen where it is.
            if (r.stateMoveTo) {
                x = r.moveDeltaX;
                y = r.moveDeltaY;
            }
        } else if (kind == kShapeRecordStraight && i < straightRecords.size()) {
            const auto& r = straightRecords[i];
            // A straight edge adds both its start and end points.
            collect(x, y);
            x += r.deltaX;
            y += r.deltaY;
            collect(x, y);
        } else if (kind == kShapeRecordCurved && i < curvedRecords.size()) {
            const auto& r = curvedRecords[i];
            // A curve adds its start, control and anchor points. A quadratic curve lies inside the
            // triangle of those three points, so the box encloses the curve.
            collect(x, y);
            x += r.controlDeltaX;
            y += r.controlDeltaY;
            collect(x, y);
            x += r.anchorDeltaX;
            y += r.anchorDeltaY;
            collect(x, y);
        }
    }
    return any;
}

void FlashShapeWithStyle::Write(flash_ostream& out) {
    // The style arrays come first as byte data, then the 4-bit widths derived from their sizes,
    // capped at 15.
    fillStyles.SetVersion(version);
    lineStyles.SetVersion(version);
    fillStyles.Write(out);
    lineStyles.Write(out);
    int nf = std::min(BitsNeeded(static_cast<uint32_t>(fillStyles.styles.size())), 15);
    int nl = std::min(BitsNeeded(static_cast<uint32_t>(lineStyles.styles.size())), 15);
    flash_bit_buffer bits(out);
    bits.WriteBits(static_cast<uint32_t>(nf), 4);
    bits.WriteBits(static_cast<uint32_t>(nl), 4);
    FlashShapeRecordContext context{nf, nl, nullptr, &out};
    int v = version;
    // Passing the shape's version makes every record write with it, so new-styles records match
    // the shape.
    WriteRecords(bits, context, &v);
    bits.Flush();
}

void FlashShapeWithStyle::Read(flash_istream& in) {
    // This mirrors Write: the style arrays come before the bit-level widths and records.
    fillStyles.SetVersion(version);
    lineStyles.SetVersion(version);
    fillStyles.Read(in);
    lineStyles.Read(in);
    flash_bit_reader bits(in);
    FlashShapeRecordContext context;
    context.in = &in;
    context.fillBits = static_cast<int32_t>(bits.ReadRaw(4));
    context.lineBits = static_cast<int32_t>(bits.ReadRaw(4));
    int v = version;
    ReadRecords(bits, context, &v);
}

// ---- DefineShape tags ----

void FlashTagDefineShapeBase::Write(flash_ostream& out) {
    // The body is buffered, so its length is known when the tag header is written before it.
    flash_ostrstream body(out);
    WriteU16(body, characterId);
    bounds.Write(body);
    // shapeVersion decides, through the style arrays, whether colors carry alpha and whether style
    // counts may use the extended form.
    shape.SetVersion(shapeVersion);
    shape.Write(body);
    WriteTagHeader(out, tagCode, static_cast<uint32_t>(body.size()));
    WriteBytes(out, body.bytes());
}

void FlashTagDefineShapeBase::Read(flash_istream& in) {
    characterId = ReadU16(in);
    bounds.Read(in);
    shape.SetVersion(shapeVersion);
    shape.Read(in);
}

uint16_t FlashTagDefineShapeBase::ReplaceID(uint16_t oldId, uint16_t newId) {
    // Replaces the tag's own ID, then bitmap IDs in both the initial fill styles and the styles
    // carried by change records.
    uint16_t before = FlashIDEnabled::ReplaceID(oldId, newId);
    shape.fillStyles.ReplaceID(oldId, newId);
    for (auto& r : shape.changeRecords) r.fillStyles.ReplaceID(oldId, newId);
    return before;
}

void FlashTagDefineShape1::Accept(FVisitor& visitor) { visitor.VisitDefineShape1(*this); }
void FlashTagDefineShape2::Accept(FVisitor& visitor) { visitor.VisitDefineShape2(*this); }
void FlashTagDefineShape3::Accept(FVisitor& visitor) { visitor.VisitDefineShape3(*this); }
