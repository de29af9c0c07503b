// Morph fill and line styles and the DefineMorphShape tag.
#include "swf/flash_morph.h"

#include <string>

#include "swf/flash_bits.h"
#include "swf/flash_header.h"
#include "swf/flash_visitor.h"
#include "swf/swf_warnings.h"

namespace {

// Sets hasAlpha before reading, so every morph color is read as a color with alpha, whatever the
// flag held before.
void ReadColor(flash_istream& in, FlashRGBA& c) {
    c.hasAlpha = 1;
    c.Read(in);
}

// This overwrites hasAlpha on the caller's own color, so writing changes the style it writes from.
void WriteColor(flash_ostream& out, FlashRGBA& c) {
    c.hasAlpha = 1;
    c.Write(out);
}

}  // namespace

void FlashMorphFillStyleSolid::Write(flash_ostream& out) {
    out.PutByte(0x00);
    WriteColor(out, startColor);
    WriteColor(out, endColor);
}

// The type byte is skipped. The caller has already peeked at it to choose this class, and it is
// unread again so that each style's Read consumes it itself.
void FlashMorphFillStyleSolid::Read(flash_istream& in) {
    ReadU8(in);
    ReadColor(in, startColor);
    ReadColor(in, endColor);
}

void FlashMorphFillStyleGradient::Write(flash_ostream& out) {
    out.PutByte(type_);
    startMatrix.Write(out);
    endMatrix.Write(out);
    // The count goes out in one byte, so entries past 255 are dropped. For example, 300 entries
    // write 255.
    size_t n = gradient.size() < 255 ? gradient.size() : 255;
    out.PutByte(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) {
        auto& e = gradient[i];
        out.PutByte(e.startRatio);
        WriteColor(out, e.startColor);
        out.PutByte(e.endRatio);
        WriteColor(out, e.endColor);
    }
}

void FlashMorphFillStyleGradient::Read(flash_istream& in) {
    ReadU8(in);
    startMatrix.Read(in);
    endMatrix.Read(in);
    gradient.clear();
    int n = ReadU8(in);
    // No further entries are read once the stream has failed.
    for (int i = 0; i < n && in.good(); ++i) {
        FlashMorphGradientEntry e;
        e.startRatio = ReadU8(in);
        ReadColor(in, e.startColor);
        e.endRatio = ReadU8(in);
        ReadColor(in, e.endColor);
        gradient.push_back(e);
    }
}

void FlashMorphFillStyleBitmap::Write(flash_ostream& out) {
    out.RequireCharacter(bitmapId);
    // Bit 0 set means not repeating, and bit 1 set means not smoothed. A repeating, smoothed fill
    // writes 0x40, and one that is neither writes 0x43; Read inverts the same bits.
    out.PutByte(static_cast<uint8_t>(0x40 | (repeating ? 0 : 1) | (smoothed ? 0 : 2)));
    WriteU16(out, bitmapId);
    startMatrix.Write(out);
    endMatrix.Write(out);
}

void FlashMorphFillStyleBitmap::Read(flash_istream& in) {
    uint8_t type = ReadU8(in);
    repeating = (type & 1) ? 0 : 1;
    smoothed = (type & 2) ? 0 : 1;
    bitmapId = ReadU16(in);
    startMatrix.Read(in);
    endMatrix.Read(in);
}

// This makes a deep copy through Clone, and null entries stay null.
FlashMorphFillStyles::FlashMorphFillStyles(const FlashMorphFillStyles& o) {
    for (const auto& s : o.styles) styles.push_back(s ? s->Clone() : nullptr);
}

// The self-check keeps clear() from emptying the source before it is copied.
FlashMorphFillStyles& FlashMorphFillStyles::operator=(const FlashMorphFillStyles& o) {
    if (this != &o) {
        styles.clear();
        for (const auto& s : o.styles) styles.push_back(s ? s->Clone() : nullptr);
    }
    return *this;
}

// The body is assembled aside so the tag header can carry its length. The bounds are recomputed
// from the edges, not taken from startBounds and endBounds. The styles and start edges go into a
// second buffer so that its size, the offset to the end edges, can be written before it.
void FlashTagDefineMorphShape::Write(flash_ostream& out) {
    flash_ostrstream body(out);
    WriteU16(body, characterId);
    FlashRect start, end;
    startEdges.ComputeBounds(start);
    endEdges.ComputeBounds(end);
    start.Write(body);
    end.Write(body);

    flash_ostrstream head(out);
    WriteStyleCount(head, fillStyles.styles.size(), true);
    for (auto& s : fillStyles.styles)
        if (s) s->Write(head);
    WriteStyleCount(head, lineStyles.size(), true);
    for (auto& l : lineStyles) {
        WriteU16(head, l.startWidth);
        WriteU16(head, l.endWidth);
        WriteColor(head, l.startColor);
        WriteColor(head, l.endColor);
    }
    // Both edge sets are written with the same fill and line index widths, derived from the style
    // counts.
    auto fillBits = static_cast<uint16_t>(BitsNeeded(static_cast<uint32_t>(fillStyles.styles.size())));
    auto lineBits = static_cast<uint16_t>(BitsNeeded(static_cast<uint32_t>(lineStyles.size())));
    startEdges.Write(head, fillBits, lineBits);

    WriteU32(body, static_cast<uint32_t>(head.size()));
    WriteBytes(body, head.bytes());
    endEdges.Write(body, fillBits, lineBits);
    WriteTagHeader(out, code, static_cast<uint32_t>(body.size()));
    WriteBytes(out, body.bytes());
}

void FlashTagDefineMorphShape::Read(flash_istream& in) {
    characterId = ReadU16(in);
    startBounds.Read(in);
    endBounds.Read(in);
    // The offset counts from just after this 4-byte field to the start of the end edges.
    uint32_t offset = ReadU32(in);
    uint64_t endEdgesAt = in.tellg() + offset;

    fillStyles.styles.clear();
    uint32_t n = ReadStyleCount(in, true);
    for (uint32_t i = 0; i < n && in.good(); ++i) {
        // The type byte is peeked and put back. A negative value means no data, and it ends the
        // list.
        int type = in.get();
        if (type < 0) break;
        in.unget();
        std::unique_ptr<FlashMorphFillStyle> style;
        switch (type) {
            // These opaque-black starting colors are replaced when Read runs.
            case 0x00: style = std::make_unique<FlashMorphFillStyleSolid>(FlashRGBA(0, 0, 0, 255, 1), FlashRGBA(0, 0, 0, 255, 1)); break;
            case 0x10: style = std::make_unique<FlashMorphFillStyleLinear>(); break;
            case 0x12: style = std::make_unique<FlashMorphFillStyleRadial>(); break;
            case 0x40:
            case 0x41:
            case 0x42:
            case 0x43: style = std::make_unique<FlashMorphFillStyleBitmap>(); break;
            // An unknown type's byte is consumed and no style is added. The next byte is then
            // taken as the following style's type, so the list can end up shorter than n.
            default: in.get(); continue;
        }
        style->Read(in);
        fillStyles.styles.push_back(std::move(style));
    }
    lineStyles.clear();
    n = ReadStyleCount(in, true);
    for (uint32_t i = 0; i < n && in.good(); ++i) {
        FlashMorphLineStyle l;
        l.startWidth = ReadU16(in);
        l.endWidth = ReadU16(in);
        ReadColor(in, l.startColor);
        ReadColor(in, l.endColor);
        // A line style whose fields failed to read is not kept.
        if (in.fail()) break;
        lineStyles.push_back(l);
    }
    startEdges = FlashShape();
    startEdges.Read(in);
    // A wrong offset only warns. The end edges are still read from the current position, not from
    // endEdgesAt.
    if (in.tellg() != endEdgesAt) {
        SwfWarn("Error MorphShape Bad offset", "Error MorphShape Bad offset");
    }
    endEdges = FlashShape();
    endEdges.Read(in);
}

void FlashTagDefineMorphShape::Accept(FVisitor& visitor) { visitor.VisitDefineMorphShape(*this); }

// Bitmap ids inside the fill styles are updated first, then the shape's own id through the base
// class.
uint16_t FlashTagDefineMorphShape::ReplaceID(uint16_t oldId, uint16_t newId) {
    for (auto& s : fillStyles.styles)
        if (s) s->ReplaceID(oldId, newId);
    return FlashIDEnabled::ReplaceID(oldId, newId);
}
