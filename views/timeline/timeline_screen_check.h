// Test support: whether the timeline a window shows is the one its state composes. A view that
// keeps a stale back buffer (a composition used up by a partial paint, a cache not dropped)
// shows something else than a composition made afresh.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QRect>
#include <string>

#include "views/timeline/phonarc_view.h"

namespace timeline_test {

// Lets the pending paints happen, then compares a grab of the view (what its paint puts on the
// window) with CPhonarcView::FreshComposition inside the part its back buffer shows.
inline ::testing::AssertionResult ShowsAFreshComposition(CPhonarcView& view) {
    QCoreApplication::processEvents();
    const QRect r = view.ComposedRect();
    const QImage shown = view.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view.FreshComposition().copy(r).convertToFormat(QImage::Format_RGB32);
    if (fresh.isNull() || shown.size() != fresh.size())
        return ::testing::AssertionFailure() << "no composition to compare (" << shown.width() << "x" << shown.height()
                                             << " shown)";
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "the timeline shows another picture than it composes, first at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace timeline_test
