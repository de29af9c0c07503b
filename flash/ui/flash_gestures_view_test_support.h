// For tests: what the gestures bar shows on screen beside a fresh drawing of it, so a test can check
// that a step left nothing stale painted (compare FlashBarOnScreen with FlashBarFresh after letting
// the event loop run, e.g. QTest::qWait).
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "flash/ui/flash_gestures_view.h"

namespace flash_bar_test {

// The part of the scrolled canvas the viewport shows, in canvas coordinates.
inline QRect ShownCanvasRect(const FlashGesturesView& view) {
    const QWidget* canvas = view.widget();
    const QRect viewport(canvas->mapFrom(view.viewport(), QPoint(0, 0)), view.viewport()->size());
    return viewport & canvas->rect();
}

inline QImage Comparable(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

}  // namespace flash_bar_test

// What the window holds where the bar's canvas shows: what was last painted there and flushed,
// stale or not (the window's backing store on the offscreen platform, the screen under X).
inline QImage FlashBarOnScreen(const FlashGesturesView& view) {
    const QWidget* canvas = view.widget();
    QWidget* top = view.window();
    const QRect shown = flash_bar_test::ShownCanvasRect(view);
    const QPoint at = canvas->mapTo(top, shown.topLeft());
    QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    return flash_bar_test::Comparable(screen->grabWindow(top->winId(), at.x(), at.y(), shown.width(), shown.height()));
}

// The same part of the canvas drawn anew from the bar's state now, thumbnails included.
inline QImage FlashBarFresh(const FlashGesturesView& view) {
    return flash_bar_test::Comparable(view.widget()->grab(flash_bar_test::ShownCanvasRect(view)));
}
