// The player control behind each thumbnail of the gestures bar: a widget with the calls a movie
// player control answers (SetMovie, Stop, GotoFrame, TStopPlay, StopPlay) that shows one still
// frame of the movie, drawn by the frame renderer.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSwfFrameRenderer;
class FSWFMovie;

// One movie file as the controls show it: the movie and the renderer over it, or why it did not
// load. The gestures bar makes one control per clip of a template, so the controls of one file
// share this rather than each reading the file and caching its shapes again.
struct swf_shown_movie {
    std::unique_ptr<const FSWFMovie> movie;  // null when the file did not load or was refused
    std::unique_ptr<CSwfFrameRenderer> renderer;  // over movie; its caches hold no frame's state
    std::vector<std::string> errors;
    ~swf_shown_movie();
};

// Never plays: it shows the frame GotoFrame asked for (frame 0 after SetMovie) with every sprite
// at its first frame, so the calls that stop playback have nothing to stop. GUI thread only.
class CSwfPlayerControl : public QWidget {
    Q_OBJECT
public:
    explicit CSwfPlayerControl(QWidget* parent = nullptr);
    ~CSwfPlayerControl() override;

    // Shows frame 0 of the movie at path. Controls given the same unchanged file share one load of
    // it; a file changed on disk since (size, times or identity) is read again. A movie that does
    // not load, or whose sprites place themselves, shows nothing; LoadErrors() tells why.
    void SetMovie(const QString& path);
    void Stop() {}
    // Shows that frame of the main timeline (0-based; held inside the movie's frames).
    void GotoFrame(int frame);
    // Stops the movie clip at the target path; clips never play here.
    void TStopPlay(const QString& target) { (void)target; }
    void StopPlay() {}

    const QString& Movie() const { return path_; }
    int CurrentFrame() const { return frame_; }
    bool HasMovie() const { return shown_ && shown_->movie; }
    const std::vector<std::string>& LoadErrors() const { return errors_; }
    // The loaded movie, shared with the other controls of the same file; null without one.
    const FSWFMovie* LoadedMovie() const { return HasMovie() ? shown_->movie.get() : nullptr; }
    // How many times any control has read and parsed a movie file.
    static int64_t MovieLoads();
    // The current frame as the widget shows it, at the widget's size.
    QImage Snapshot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Takes the press so that the release comes here too (the gestures bar selects on it).
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString path_;
    std::shared_ptr<swf_shown_movie> shown_;
    std::vector<std::string> errors_;
    int frame_ = 0;
    QImage cache_;  // the shown frame at the widget's size; null when it must be drawn again
};
