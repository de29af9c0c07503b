// The still-frame player control: loads a movie through the SWF library, once per unchanged file
// for all controls that show it, and blits its rendered frame.
#include "flash/ui/swf_player_control.h"

#include <QMouseEvent>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "flash/ui/swf_frame_renderer.h"
#include "swf/flash_movie.h"
#include "swf/flash_stream.h"
#include "swf/sprite_nesting.h"

swf_shown_movie::~swf_shown_movie() = default;  // the renderer, declared after the movie, goes first

namespace {

int64_t g_movieLoads = 0;

// What tells one version of a file from another: a rewrite changes its size or times, a
// replacement by rename its identity, and the change time cannot be set back by hand.
struct file_stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const file_stamp&) const = default;
};

bool StampOf(const std::string& path, file_stamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
             st.st_ctim.tv_nsec};
    return true;
}

std::shared_ptr<swf_shown_movie> LoadMovie(const std::string& path) {
    auto shown = std::make_shared<swf_shown_movie>();
    flash_ifstream in(path);
    if (in.fail()) {
        shown->errors.push_back("cannot read " + path);
        return shown;
    }
    ++g_movieLoads;
    auto movie = std::make_unique<FSWFMovie>();
    if (movie->Load(in, shown->errors) && CheckSpriteNesting(*movie, shown->errors)) {
        shown->renderer = std::make_unique<CSwfFrameRenderer>(*movie);
        shown->movie = std::move(movie);
    }
    return shown;
}

// The movies the controls show now, by path. Held weakly: a file's movie goes with its last control.
struct cached_movie {
    file_stamp stamp;
    std::weak_ptr<swf_shown_movie> shown;
};
std::map<std::string, cached_movie>& MovieCache() {
    static std::map<std::string, cached_movie> cache;
    return cache;
}

std::shared_ptr<swf_shown_movie> SharedMovie(const std::string& path) {
    auto& cache = MovieCache();
    std::erase_if(cache, [](const auto& entry) { return entry.second.shown.expired(); });
    file_stamp stamp;
    // A path that is no regular file is read as before and not kept: there is nothing to tell its
    // versions apart by.
    if (!StampOf(path, stamp)) return LoadMovie(path);
    auto it = cache.find(path);
    if (it != cache.end() && it->second.stamp == stamp)
        if (auto shown = it->second.shown.lock()) return shown;
    std::shared_ptr<swf_shown_movie> shown = LoadMovie(path);
    // A file changed while it was read keeps the older stamp, so the next control reads it again.
    cache[path] = {stamp, shown};
    return shown;
}

}  // namespace

CSwfPlayerControl::CSwfPlayerControl(QWidget* parent) : QWidget(parent) {}

CSwfPlayerControl::~CSwfPlayerControl() = default;

int64_t CSwfPlayerControl::MovieLoads() { return g_movieLoads; }

void CSwfPlayerControl::SetMovie(const QString& path) {
    shown_.reset();
    cache_ = QImage();
    path_ = path;
    frame_ = 0;
    shown_ = SharedMovie(path.toStdString());
    errors_ = shown_->errors;
    update();
}

void CSwfPlayerControl::GotoFrame(int frame) {
    int last = HasMovie() ? std::max(shown_->movie->mainTimeline.GetFrameCount() - 1, 0) : 0;
    frame = std::clamp(frame, 0, last);
    if (frame == frame_) return;
    frame_ = frame;
    cache_ = QImage();
    update();
}

QImage CSwfPlayerControl::Snapshot() {
    if (cache_.isNull() || cache_.size() != size()) {
        if (HasMovie() && !size().isEmpty()) {
            cache_ = shown_->renderer->RenderFrame(frame_, size());
        } else {
            cache_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
            cache_.fill(palette().color(QPalette::Window));
        }
    }
    return cache_;
}

void CSwfPlayerControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Snapshot());
}

void CSwfPlayerControl::resizeEvent(QResizeEvent* event) {
    cache_ = QImage();
    QWidget::resizeEvent(event);
}

void CSwfPlayerControl::mousePressEvent(QMouseEvent* event) { event->accept(); }
