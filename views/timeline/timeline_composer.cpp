// Composition of the timeline's back buffer.
#include "views/timeline/timeline_composer.h"

#include <QPainter>
#include <QPolygon>

#include "views/offscreen/offscreen_dib.h"
#include "views/timeline/signal_channels.h"
#include "views/timeline/time_ruler.h"

// Builds the channel view for one band's display bit and copies the band's bit, audio channel and
// rectangle onto it. An unknown bit gives null, and so do the spectrogram, LPC and LPC error bits
// when no spectral source is given, so callers must check the result.
std::unique_ptr<CPhonarcChannelView> CreateSignalChannel(const ChannelBand& band, const TimelineState* view,
                                                         ISpectralDataSource* source) {
    std::unique_ptr<CPhonarcChannelView> channel;
    switch (band.bit) {
        case kShowBox: channel = std::make_unique<CPhonarcChannelView>(view); break;
        case kShowWaveform: channel = std::make_unique<CMXChannelWaveform>(view); break;
        case kShowEnergy: channel = std::make_unique<CMXChannelEnergy>(view); break;
        case kShowSpectrogram:
            if (source) channel = std::make_unique<CMXChannelSono>(view, source);
            break;
        case kShowLpc:
            if (source) channel = std::make_unique<CMXChannelLPC>(view, source);
            break;
        case kShowLpcError:
            if (source) channel = std::make_unique<CMXChannelLPCError>(view, source);
            break;
        default: break;
    }
    if (channel) {
        channel->displayBit = band.bit;
        channel->audioChannel = static_cast<uint16_t>(band.audioChannel);
        channel->band = band.band;
    }
    return channel;
}

namespace {
// QRect takes a size, so the band's width and height are passed rather than its right and bottom.
QRect ToQRect(const BandRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
}  // namespace

// Works in a fixed order: white fill of the clip, then the ruler and band dividers, then each
// channel's part below the ruler, then the margin if the clip reaches it. An invalid dib is left
// untouched.
void ComposeTimeline(COffscreenDib& dib, const BandRect& clip, const CWinRulerView& ruler,
                     const ChannelList& channels, const BandRect& area, const QColor& marginColour) {
    if (!dib.IsValid()) return;
    {
        // Nothing outside the clip is touched: a composition of some bands leaves the others as
        // they were drawn, and the channels below redraw only what lies inside it.
        QPainter painter(&dib.Image());
        const QRect within = ToQRect(clip);
        painter.setClipRect(within);
        painter.fillRect(within, Qt::white);
        const BandRect r = ruler.GetRect();
        // A four-pixel black strip starts at the ruler's bottom edge.
        painter.fillRect(r.left, r.bottom, r.Width(), 4, Qt::black);
        // The ruler is clipped to both its own rectangle and the requested clip, so it never
        // paints outside the clip.
        painter.setClipRect(ToQRect(r).intersected(within));
        ruler.Draw(painter, nullptr);
        painter.setClipRect(within);
        painter.setPen(Qt::black);
        // Bands scrolled up under the ruler show nothing there.
        for (const auto& channel : channels) {
            const BandRect& b = channel->band;
            // Divider lines at or above the top of the channel area would land on the ruler, so
            // they are skipped. A bottom line that coincides with the area's bottom is not drawn.
            if (b.top > area.top) painter.drawLine(b.left, b.top, b.right - 1, b.top);
            if (b.bottom != area.bottom && b.bottom > area.top) painter.drawLine(b.left, b.bottom, b.right - 1, b.bottom);
        }
    }
    // Channels draw only from the area's top down. For example, a clip starting at y 0 over an
    // area starting at y 30 gives channels a part starting at 30, so a band scrolled partly up
    // cannot overdraw the ruler.
    const BandRect below_ruler{clip.left, std::max(clip.top, area.top), clip.right, clip.bottom};
    for (const auto& channel : channels) {
        const BandRect part = Intersect(channel->band, below_ruler);
        if (!part.IsEmpty()) channel->Draw(dib, part);
    }
    // The margin gets its own painter with no clip, so it is redrawn over its whole height.
    if (clip.left < kMarginWidth) {
        QPainter painter(&dib.Image());
        DrawTimelineMargin(painter, channels, dib.GetHeight(), marginColour);
    }
}

void DrawTimelineMargin(QPainter& painter, const ChannelList& channels, int clientHeight,
                        const QColor& marginColour) {
    painter.save();
    painter.fillRect(0, 0, kMarginWidth, clientHeight, marginColour);
    painter.setPen(Qt::black);
    painter.drawLine(kMarginWidth - 1, 0, kMarginWidth - 1, clientHeight - 1);
    // The first pass draws each visible band's top in black; the second draws one pixel lower in
    // white. The last band's bottom edge is drawn the same way.
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(pass == 0 ? Qt::black : Qt::white);
        for (size_t i = 0; i < channels.size(); ++i) {
            const BandRect& b = channels[i]->band;
            // Visibility here is judged against the ruler height, not the channel area passed to
            // the composer.
            if (b.top < kRulerHeight) continue;  // scrolled out of view
            painter.drawLine(0, b.top + pass, kMarginWidth - 2, b.top + pass);
            if (i + 1 == channels.size()) painter.drawLine(0, b.bottom + pass, kMarginWidth - 2, b.bottom + pass);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const auto& channel : channels)
        if (channel->band.top >= kRulerHeight) painter.drawRect(2, channel->band.top + 3, 5, 5);
    painter.drawPolygon(QPolygon({QPoint(1, 1), QPoint(11, 1), QPoint(6, 11)}));
    painter.restore();
}

// Each byte of the pixels inside r, cut to the dib, is flipped, so applying it twice restores the
// image. The byte count per pixel comes from the bit depth: 24-bit pixels invert all three bytes,
// and 32-bit pixels skip their fourth.
void InvertRect(COffscreenDib& dib, const BandRect& r) {
    const BandRect c = Intersect(r, {0, 0, dib.GetWidth(), dib.GetHeight()});
    if (c.IsEmpty() || dib.GetBits() == nullptr) return;
    const int bytes = dib.GetBitsPerPixel() / 8;
    for (int y = c.top; y < c.bottom; ++y) {
        uint8_t* row = dib.GetBits() + size_t(y) * dib.GetStride();
        for (int i = c.left * bytes; i < c.right * bytes; ++i) {
            if (bytes == 4 && i % 4 == 3) continue;  // the unused alpha byte stays opaque
            row[i] = static_cast<uint8_t>(~row[i]);
        }
    }
}
