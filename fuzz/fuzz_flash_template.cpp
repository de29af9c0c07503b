// Fuzz target: a Flash character template opened as the document opens one (the movie, then its
// clips built from the frame labels), then drawn as the Flash windows draw it: frame 0, which the
// preview shows first, and the last frame of each clip, which its thumbnail in the gestures bar
// shows, at the thumbnail's size. Qt's raster painter on an image, on the offscreen platform.
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <set>

#include "flash/swf_char.h"
#include "flash/ui/swf_frame_renderer.h"
#include "fuzz/fuzz_support.h"
#include "swf/flash_stream.h"

namespace {

// Enough clips to draw different frames; the rest of a template of thousands of labels would draw
// the same kind of frame again at the cost of whole frames.
constexpr size_t kMaxFramesDrawn = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Text needs the font database, which needs an application; kept for the whole run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInput) return 0;
    flash_istream in(data, size);
    zuvo_swf_char character;
    std::vector<std::string> errors;
    // The document keeps a template only when loading said nothing; drawing also what it would drop
    // (a label it calls funny) reaches the renderer with more of the inputs.
    if (!character.load(in, errors)) return 0;
    const int last = std::max(character.get_movie().mainTimeline.GetFrameCount() - 1, 0);
    std::set<int> frames{0};
    for (const swf_char_gesture& clip : character.get_gestures()) {
        if (frames.size() >= kMaxFramesDrawn) break;
        // As the thumbnail's control holds the frame it is sent to inside the movie.
        frames.insert(std::clamp(clip.first_frame + clip.frame_count - 1, 0, last));
    }
    CSwfFrameRenderer renderer(character.get_movie());
    for (int frame : frames) {
        const QImage image = renderer.RenderFrame(frame, QSize(71, 80));
        if (image.isNull()) __builtin_trap();
    }
    return 0;
}
