// Opening recordings and results files for the document; see document_open.h.
#include "app/core/document_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>

#include "app/core/prompts.h"
#include "app/core/script_text.h"
#include "engine/api/error_messages.h"
#include "engine/audio/default_audio_readers.h"
#include "engine/audio/wav_reader_stream.h"
#include "engine/util/error_codes.h"
#include "engine/util/file_utils.h"
#include "engine/util/string_utils.h"
#include "model/marker_spool.h"
#include "platform/fp_guard.h"
#include "platform/ordinary_file.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxPhnLabel = 127;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// The message for a recording that did not load: the file, then the engine's text, which says
// what is wrong with it (a folder, a damaged MP3 file, a format not read here ...).
// audio: the stream the load made, which knows the length of a recording too long to hold.
std::string AudioFailureText(const std::string& path, int code, CMemoryPCMStream* audio) {
    if (code == kErrFileNotFound) {
        // A file that is there but may not be read is no missing file: the reason says why.
        bool missing = false;
        UnopenableFileText(path, &missing);
        if (missing) return "Sorry, the audio file " + path + " could not be found.";
        return path + ":\n" + FileErrorMessage(code, path);
    }
    return path + ":\n" + RecordingLoadFailureText(code, audio);
}

std::string Seconds(long long ms) {
    const long long magnitude = ms < 0 ? -ms : ms;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%03lld s", ms < 0 ? "-" : "", magnitude / 1000,
                  magnitude % 1000);
    return text;
}

// The reader's first error line without its "Error: " (it names the line and the reason); a long
// reason, such as a keyword of raw bytes, is cut short for a message box.
std::string FirstReadError(const std::string& report) {
    constexpr std::string_view kMark = "Error: ";
    constexpr size_t kLongest = 200;
    for (size_t at = 0; at < report.size();) {
        const size_t end = std::min(report.find('\n', at), report.size());
        const std::string_view line(report.data() + at, end - at);
        if (line.substr(0, kMark.size()) == kMark) {
            std::string reason(line.substr(kMark.size()));
            if (reason.size() > kLongest) reason = reason.substr(0, kLongest) + "...";
            return reason;
        }
        at = end + 1;
    }
    return "";
}

void ShowMessage(const document_host& host, const std::string& text) {
    host.prompts->MessageBox(text, PromptButtons::Ok);
}

std::string CutShortNote(const std::string& path, CProgress* progress) {
    uint64_t announced = 0, present = 0;
    if (!WaveFileCutShort(path.c_str(), &announced, &present, progress)) return "";
    return path + ":\nWarning: the recording is cut short: its header announces " +
           std::to_string(announced) + " bytes of samples, the file holds " + std::to_string(present) +
           "; what is there was opened.\n";
}

// Reads a descriptor opened through the ordinary-file door in large blocks, telling the progress
// dialog how far it got before each; its Cancel ends the input there, as the file's end would.
class file_read_buf : public std::streambuf {
public:
    file_read_buf(int fd, CProgress* progress) : fd_(fd), progress_(progress) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0) total_ = static_cast<long long>(st.st_size);
    }
    file_read_buf(const file_read_buf&) = delete;
    file_read_buf& operator=(const file_read_buf&) = delete;
    ~file_read_buf() override { ::close(fd_); }
    bool cancelled() const { return cancelled_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (cancelled_) return traits_type::eof();
        if (progress_) {
            // In thousandths: a file's size need not fit an int.
            const int done = total_ > 0 ? static_cast<int>(std::min(done_, total_) * 1000 / total_) : 0;
            if (progress_->Progress(done, total_ > 0 ? 1000 : 0)) {
                cancelled_ = true;
                return traits_type::eof();
            }
        }
        ssize_t n;
        do {
            n = ::read(fd_, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return traits_type::eof();
        done_ += n;
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir == std::ios_base::cur) off -= egptr() - gptr();
        const off_t at = ::lseek(fd_, off,
                                 dir == std::ios_base::beg   ? SEEK_SET
                                 : dir == std::ios_base::end ? SEEK_END
                                                             : SEEK_CUR);
        if (at < 0) return pos_type(off_type(-1));
        done_ = at;
        setg(buffer_, buffer_, buffer_);
        return pos_type(at);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    int fd_;
    CProgress* progress_;
    long long total_ = 0;
    long long done_ = 0;
    bool cancelled_ = false;
    char buffer_[1 << 16];
};

}  // namespace

// The recording's length in whole milliseconds, counted in whole numbers so that it is the true
// length (32160 frames at 16 kHz: 2010 ms, where the recogniser's last phoneme ends) and a file
// the program wrote opens as it was saved. Opened markers are fitted to it, and every move is
// clamped to it.
int RecordingLengthMs(IMemoryPCMStream* audio) {
    if (!audio || audio->GetRate() == 0) return 0;
    const long long ms = static_cast<long long>(audio->GetFrameCount()) * 1000 * 65536 / audio->GetRate();
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

std::string FitWarning(const marker_fit& fit, int length_ms) {
    const fit_counts& counts = fit.counts;
    const marker_reach& reach = fit.reach;
    if (counts.cut == 0 && counts.dropped == 0) return "";
    // A marker from a file is named by its line; one from no file (a track fitted to a reloaded
    // recording, a Flash gesture) by how far it reached alone.
    const auto at_line = [](int line) { return line > 0 ? "Line[" + std::to_string(line) + "]: " : std::string(); };
    const auto past_end = [&](int end, int line) {
        return at_line(line) + "markers reach " + Seconds(end) + ", past the end of the recording at " +
               Seconds(length_ms);
    };
    std::string reach_text;
    if (reach.latest_end > length_ms) {
        reach_text = past_end(reach.latest_end, reach.latest_end_line);
    } else if (reach.earliest_start < 0) {
        reach_text = at_line(reach.earliest_start_line) + "markers start at " + Seconds(reach.earliest_start) +
                     ", before the recording";
    } else {
        reach_text = "markers lie outside the recording (0 to " + Seconds(length_ms) + ")";
    }
    return "Warning: " + reach_text + ": " + std::to_string(counts.cut) + " cut to fit it, " +
           std::to_string(counts.dropped) + " outside it left out.\n";
}

namespace {

template <class List>
void NoteReach(const List& list, marker_reach& reach) {
    for (const auto& m : list) reach.note(m.start, m.end, 0);
}

}  // namespace

marker_reach TrackReach(const app_sync_results& track) {
    marker_reach reach;
    NoteReach(track.phonemes, reach);
    NoteReach(track.words, reach);
    NoteReach(track.punctuation, reach);
    NoteReach(track.xml_events, reach);
    reach.note(GestureReach(track.gestures));
    return reach;
}

marker_reach GestureReach(const gesture_marker_list& gestures) {
    marker_reach reach;
    for (const FGesture& g : gestures) {
        reach.note(g.start, g.end, 0);
        NoteReach(g.tweens, reach);
    }
    return reach;
}

namespace {

// The records of a ".phn" file, read as the stream extraction of two whole numbers and a word
// reads them: fields between blanks, lines or not, the numbers in decimal with an optional sign.
// The line each record starts on is counted, for the log.
class phn_records {
public:
    explicit phn_records(std::streambuf* in) : in_(in) {}

    // The next record; false at the end, or at the first record without its three fields (a
    // number that is none or does not fit an int, a NUL byte), which stopped() then names. A
    // longer label is cut to its first max_label characters.
    bool next(int* start, int* end, std::string* label, int* line, size_t max_label) {
        if (skip_blanks() == EOF) return false;
        record_line_ = line_;
        if (!number(start, "start")) return false;
        *line = start_line_;
        if (!number(end, "end")) return false;
        int c = skip_blanks();
        if (c == EOF) return stop("the record ends before its label", record_line_);
        label->clear();
        for (; c != EOF && !std::isspace(c); c = next_char()) {
            if (c == '\0') return stop(kNulReason);
            if (label->size() < max_label) label->push_back(static_cast<char>(c));
        }
        return true;
    }

    // Why reading stopped before the end of the file, and on which line; empty when it did not.
    const std::string& stopped() const { return stopped_; }
    int stopped_line() const { return stopped_line_; }

private:
    static constexpr const char* kNulReason = "a NUL byte: binary data or text wider than 8 bits";

    bool stop(std::string why, int line = 0) {
        stopped_ = std::move(why);
        stopped_line_ = line > 0 ? line : line_;
        return false;
    }

    // The first character after the blanks, not taken.
    int skip_blanks() {
        int c = in_->sgetc();
        while (c != EOF && std::isspace(c)) {
            if (c == '\n') ++line_;
            c = next_char();
        }
        return c;
    }
    // Takes the character looked at and looks at the next.
    int next_char() { return in_->snextc(); }

    // The field that is no number, for the log: up to the next blank, as far as a message shows.
    bool stop_at_field(int c, const char* field) {
        std::string text;
        for (; c != EOF && !std::isspace(c) && text.size() <= 40; c = next_char()) text.push_back(static_cast<char>(c));
        const auto starts = [&](std::string_view mark) { return text.compare(0, mark.size(), mark) == 0; };
        if (starts("\xEF\xBB\xBF")) return stop("a byte-order mark, which a phoneme file does not hold");
        if (starts("\xFF\xFE") || starts("\xFE\xFF")) return stop("UTF-16 text, where a phoneme file is 8-bit text");
        if (text.find('\0') != std::string::npos) return stop(kNulReason);
        return stop(QuoteForMessage(text) + " is no " + field + " sample position");
    }

    bool number(int* out, const char* field) {
        int c = skip_blanks();
        start_line_ = line_;
        if (c == EOF) return stop(std::string("the record ends before its ") + field + " sample position", record_line_);
        std::string digits;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            digits.push_back(static_cast<char>(c));
            c = next_char();
        }
        if (c == EOF || !std::isdigit(c)) return stop_at_field(c, field);
        // Gathered as a negative value, whose range holds INT_MIN.
        long long value = 0;
        bool fits = true;
        for (; c != EOF && std::isdigit(c); c = next_char()) {
            if (fits) value = value * 10 - (c - '0');
            if (value < static_cast<long long>(INT_MIN)) fits = false;
            if (digits.size() <= 40) digits.push_back(static_cast<char>(c));
        }
        if (!negative) value = -value;
        if (!fits || value > INT_MAX)
            return stop("the " + std::string(field) + " sample position " + digits +
                        (digits.size() > 40 ? "..." : "") + " does not fit 32 bits");
        *out = static_cast<int>(value);
        return true;
    }

    std::streambuf* in_;
    int line_ = 1;
    int start_line_ = 1;
    int record_line_ = 1;
    std::string stopped_;
    int stopped_line_ = 0;
};

// The ".phn" file beside a recording: sample positions of the 16 kHz audio, each phoneme at 75.
// Read only when it is an ordinary file: a pipe of that name would wait for a writer for good. It
// may be of any size, so it is read under the progress dialog, and each phoneme is fitted to the
// recording as it is read: what lies outside takes no memory. A phoneme that ends before it
// starts has no place on the timeline and is left out. The log hears what was left out or cut.
// False when the user cancelled: nothing read is to be used.
bool ReadPhonemeFile(const std::string& audio_path, CMemoryPCMStream* audio, const document_host& host,
                     phn_marker_list* phonemes, std::vector<std::string>* report) {
    const std::string path = WithoutExtension(audio_path) + ".phn";
    if (const std::string what = NotOrdinaryFileText(path); !what.empty()) {
        report->push_back(path + ":\nWarning: the phoneme file beside the recording " + what +
                          "; it was not read.\n");
        return true;
    }
    const int fd = OpenOrdinaryFile(path.c_str());
    if (fd < 0) return true;
    std::unique_ptr<document_progress> dialog;
    if (host.begin_progress) dialog = host.begin_progress("Opening file...");
    cancel_watch watch(dialog.get());
    file_read_buf buf(fd, &watch);
    phn_records records(&buf);
    marker_spool<phn_marker> read;
    const int length_ms = RecordingLengthMs(audio);
    fit_counts counts;
    marker_reach reach;
    long reversed = 0;
    std::string first_reversed;
    int start = 0, end = 0, line = 0;
    std::string label;
    // Short lines put thousands of records in one block of the file: the dialog is asked by
    // records too.
    for (long records_read = 1; records.next(&start, &end, &label, &line, kMaxPhnLabel); ++records_read) {
        if (records_read % kRecordsPerProgressAsk == 0 && watch.Progress(0, 0)) break;
        if (end < start) {
            if (reversed++ == 0)
                first_reversed = "Line[" + std::to_string(line) + "]: phoneme ends at sample " + std::to_string(end) +
                                 " before it starts at sample " + std::to_string(start);
            continue;
        }
        phn_marker m(static_cast<int>(audio->FramesToMs(start)), static_cast<int>(audio->FramesToMs(end)),
                     label.c_str(), 75.0f);
        reach.note(m.start, m.end, line);
        const fit_outcome outcome = fit_marker(m, length_ms);
        if (outcome == fit_outcome::dropped) {
            ++counts.dropped;
            continue;
        }
        if (outcome == fit_outcome::cut) ++counts.cut;
        read.push_back(std::move(m));
    }
    if (watch.cancelled) return false;
    std::string lines;
    // Named as the results reader names the record it stopped at: the phonemes after it are lost.
    if (!records.stopped().empty())
        lines += "Error: Line[" + std::to_string(records.stopped_line()) + "]: " + records.stopped() +
                 "; reading stopped there.\n";
    if (reversed > 0) {
        lines += "Warning: " + first_reversed + ": left out";
        if (reversed > 1) lines += " (" + std::to_string(reversed - 1) + " more like it)";
        lines += ".\n";
    }
    lines += FitWarning({counts, reach}, length_ms);
    if (!lines.empty()) report->push_back(path + ":\n" + lines);
    if (!read.move_into(*phonemes, &watch)) {
        phonemes->clear();
        return false;
    }
    return true;
}

std::string FitToRecording(app_sync_results* track, const sync_results_file& file, CMemoryPCMStream* audio,
                           const section_fitter& fit_sections) {
    // Work on the track (articulation, envelopes, painting) grows with the time it covers, so
    // nothing may reach past the recording; only the articulator's last keys may end a little
    // after it, on its frame grid.
    const int length_ms = RecordingLengthMs(audio);
    marker_fit fit{fit_to_length(*track, length_ms, kArticulationMarginMs), file.reach};
    if (fit_sections) fit.add(fit_sections(length_ms));
    return FitWarning(fit, length_ms);
}

// Sets file->audio_path to the recording that exists, asking the user when none does; false
// with the message to show when the user chose none.
bool FindAudioForResults(const document_host& host, const std::string& results_path, sync_results_file* file,
                         bool* relinked, std::string* failure) {
    *relinked = false;
    const std::string audio = file->audio_path;
    if (audio.empty()) {
        ShowMessage(
            host,
            "there was no audio file associated with specified .zuvo file.\n\nAfter clicking OK, you will be "
            "prompted to select the audio file associated with this file.");
    } else {
        const std::vector<std::string> candidates = AudioPathCandidates(audio, results_path);
        std::string looked, odd;
        for (const std::string& candidate : candidates) {
            if (IsRegularFile(candidate)) {
                file->audio_path = candidate;
                return true;
            }
            const std::string what = NotOrdinaryFileText(candidate);
            if (!what.empty() && odd.empty()) odd = candidate + " " + what;
            looked += "\n" + candidate;
        }
        if (!odd.empty()) {
            ShowMessage(host,
                        "Sorry, the audio file specified in the .zuvo file cannot be opened: " + odd +
                            ".\n\nAfter clicking OK, you will be prompted to locate the source audio file.");
        } else {
            ShowMessage(
                host,
                "Sorry, the audio file specified in the .zuvo file could not be found. Looked for:" + looked +
                    "\n\nAfter clicking OK, you will be prompted to locate the source audio file.");
        }
    }
    FileDialogRequest request;
    request.title = "Select audio file for ZUVO file";
    request.filter =
        "Windows WAV Files (*.wav)|*.wav|MP3 Files (*.mp3)|*.mp3|Ogg Vorbis Files (*.ogg)|*.ogg|All Files "
        "(*.*)|*.*||";
    request.open = true;
    const std::optional<std::string> chosen = host.prompts->ChooseFile(request);
    if (!chosen) {
        *failure =
            "No audio file was chosen, so nothing was opened: " + results_path + " needs its recording.";
        return false;
    }
    file->audio_path = *chosen;
    *relinked = true;
    return true;
}

// The script at path, through the reader Open Text Transcription uses. A missing file is no
// fault; one that is there but unreadable or no text is named in the log and gives no script, so
// the editor never fills with a recording's bytes. *tried keeps the path, so that the same file
// named twice (the results file's script is the one beside the recording) is read and named once.
std::string ReadScript(const std::string& path, std::string* tried, std::vector<std::string>* report) {
    std::error_code ec;
    if (path.empty() || (!tried->empty() && (*tried == path || fs::equivalent(*tried, path, ec)))) return "";
    *tried = path;
    bool missing = false;
    UnopenableFileText(path, &missing);
    if (missing) return "";
    std::string text, why;
    switch (ReadScriptText(path, &text, &why)) {
        case script_file_read::read:
            return text;
        case script_file_read::unreadable:
            report->push_back(path + ":\nWarning: the script could not be read: " + ReasonWithoutPath(why, path) +
                              ".\n");
            break;
        case script_file_read::not_text:
            report->push_back(path + ":\nWarning: the script was not read: this is not a text file: " + why + ".\n");
            break;
    }
    return "";
}

// Everything but the reader's report, which the caller writes however this ends.
bool OpenInto(const document_opener& opener, opened_document* opened, std::string* reader_report) {
    const std::string& path = opened->path;
    sync_results_file& file = opened->file;
    std::string script_tried;
    if (IsResultsPath(path)) {
        results_read read;
        {
            // A results file grows with the user's work: it is read under the dialog, whose
            // Cancel gives no document and no message, as for the recording.
            std::unique_ptr<document_progress> dialog;
            if (opener.host->begin_progress) dialog = opener.host->begin_progress("Opening file...");
            read = ReadSyncResultsFile(path, opener.read_results, &file, dialog.get());
        }
        if (read.cancelled) return false;
        *reader_report = read.report;
        if (!read.read) {
            opened->failure =
                read.opened ? "Sorry, " + path +
                                  " could not be read: see the Output Window for the line and the reason."
                            : read.failure;
            return false;
        }
        if (!FindAudioForResults(*opener.host, path, &file, &opened->relinked, &opened->failure))
            return false;
        if (file.script_text.empty())
            file.script_text = ReadScript(file.text_file_path, &script_tried, &opened->report);
        opened->from_results = true;
    } else {
        file.audio_path = path;
    }
    if (file.script_text.empty())
        file.script_text = ReadScript(WithoutExtension(file.audio_path) + ".txt", &script_tried, &opened->report);
    loaded_audio loaded = LoadAudio(*opener.host, file.audio_path);
    if (!loaded.audio) {
        // A load that failed logs what was read on the way; a cancel, as a cancel while reading,
        // gives no document and no message.
        if (loaded.why.empty()) {
            reader_report->clear();
            opened->report.clear();
        }
        opened->failure = loaded.why;
        return false;
    }
    if (!loaded.note.empty()) opened->report.push_back(loaded.note);
    opened->audio = std::move(loaded.audio);
    opened->range = std::move(loaded.range);
    if (opened->from_results) {
        bool cancelled = false;
        const std::string fitted =
            FinishResultsTrack(&file.results, file, opened->audio.get(), opener, &cancelled);
        // As a cancel while reading: no document and no message.
        if (cancelled) {
            reader_report->clear();
            opened->report.clear();
            return false;
        }
        *reader_report += fitted;
    } else {
        // As a cancel while reading a results file: no document and no message.
        if (!ReadPhonemeFile(file.audio_path, opened->audio.get(), *opener.host, &opened->phonemes, &opened->report)) {
            reader_report->clear();
            opened->report.clear();
            return false;
        }
    }
    return true;
}

}  // namespace

void DestroyMemoryPCMStream(CMemoryPCMStream* stream) {
    stream->Destroy();
}

// ---- file names ----

bool IsResultsPath(const std::string& path) {
    return Lower(FileExtension(path)) == ".zuvo";
}

std::string FileExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string WithoutExtension(const std::string& path) {
    return path.substr(0, path.size() - FileExtension(path).size());
}

std::vector<std::string> AudioPathCandidates(const std::string& audio_path, const std::string& results_path) {
    std::vector<std::string> out;
    if (audio_path.empty()) return out;
    std::string path = audio_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A drive letter means nothing here: the rest of the path is tried, then the file name.
    const bool drive =
        path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    if (drive) path = path.substr(2);
    const fs::path folder = fs::path(results_path).parent_path();
    const auto add = [&](const std::string& p) {
        if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    };
    if (!drive) add(fs::path(path).is_absolute() ? path : (folder / path).lexically_normal().string());
    if (!drive && fs::path(path).is_relative()) add(path);
    if (drive) add(path);
    const std::string name = fs::path(path).filename().string();
    if (!name.empty()) add((folder / name).string());
    return out;
}

bool cancel_watch::Progress(int done, int total) {
    // The dialog answers a cancel once; every later question of the same work hears it too.
    if (cancelled) return true;
    cancelled = inner_ && inner_->Progress(done, total);
    return cancelled;
}

// ---- the recording ----

loaded_audio LoadAudio(const document_host& host, const std::string& path) {
    loaded_audio loaded;
    InstallDefaultAudioFileReaders();
    std::unique_ptr<document_progress> dialog;
    if (host.begin_progress) dialog = host.begin_progress("Opening file...");
    cancel_watch watch(dialog.get());
    PCMFormat format{};
    format.sampleRate = 16000u << 16;
    format.bitsPerSample = 16;
    format.channels = 1;
    int code = 0;
    {
        CFloatingPointGuard guard;
        CMemoryPCMStream* source = nullptr;
        code = CreateMemoryPCMStreamFromFile(path.c_str(), &format, &watch, &source);
        loaded.audio.reset(source);
        if (code == 0) {
            CMemoryPCMRangeStream* range = nullptr;
            code = CreateMemoryPCMRangeStream(source, &range);
            loaded.range.reset(range);
        }
    }
    const bool cancelled = watch.cancelled || code == kErrCancelled;
    if (code != 0 && !cancelled) loaded.why = AudioFailureText(path, code, loaded.audio.get());
    if (code == 0 && !cancelled && loaded.audio->GetFrameCount() == 0)
        loaded.why = "Sorry, " + path + " holds no sound: the recording has no samples.";
    if (code != 0 || cancelled || !loaded.why.empty()) {
        loaded.range.reset();
        loaded.audio.reset();
        return loaded;
    }
    // The file is opened once more for its counts: as long as the first time for a file of a
    // great many chunks, so the dialog still hears of it and can cancel.
    loaded.note = CutShortNote(path, &watch);
    if (watch.cancelled) {
        loaded.range.reset();
        loaded.audio.reset();
    }
    return loaded;
}

// ---- the results file ----

std::string PathBesideResults(const std::string& folder, const std::string& name) {
    if (name.empty() || folder.empty()) return name;
    // A Windows name with a drive or from the root is no name in this folder: kept as written.
    const bool windows_absolute = name[0] == '\\' || (name.size() >= 2 && name[1] == ':' &&
                                                      std::isalpha(static_cast<unsigned char>(name[0])));
    if (windows_absolute || fs::path(name).is_absolute()) return name;
    return (fs::path(folder) / name).lexically_normal().string();
}

results_read ReadSyncResultsFile(const std::string& path, const results_reader& reader,
                                 sync_results_file* file, CProgress* progress) {
    results_read result;
    if (const std::string what = NotOrdinaryFileText(path); !what.empty()) {
        result.failure = "Sorry, " + path + " cannot be opened: it " + what + ".";
        return result;
    }
    const int fd = OpenOrdinaryFile(path.c_str());
    if (fd < 0) {
        // Named with the reason, as the other readers say it: the words alone fit a missing file,
        // a moved recent file and a pipe swapped in during the open alike.
        const std::string why = OpenFailureText(path, errno);
        if (const std::string what = NotOrdinaryFileText(path); !what.empty()) {
            result.failure = "Sorry, " + path + " cannot be opened: it " + what + ".";
            return result;
        }
        result.failure =
            "sorry, the specified file could not be opened. Please check the access rights on this file and "
            "try again:\n\"" + path + "\": " + why;
        return result;
    }
    result.opened = true;
    // The stream and the readers ask the same dialog: a cancel either of them hears ends both.
    cancel_watch watch(progress);
    file_read_buf buf(fd, &watch);
    std::istream in(&buf);
    std::error_code ec;
    file->folder = fs::absolute(path, ec).parent_path().string();
    // Binary data or wide text would be read as records of raw bytes: refused before any is read.
    std::string head(kResultsTextProbeSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (const std::string why = NotResultsTextReason(head); !why.empty()) {
        result.opened = false;
        result.failure = "Sorry, " + path + " is not a results file: " + why + ".";
        return result;
    }
    in.clear();
    in.seekg(0);
    std::ostringstream errors;
    // Lines ended by a carriage return alone (old Macintosh text) are lines too: read as they
    // are, a path would run to the end of the file.
    if (head.find('\r') != std::string::npos && head.find('\n') == std::string::npos) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::istringstream lines(std::move(text));
        result.read = reader(*file, lines, errors, &watch);
    } else {
        result.read = reader(*file, in, errors, &watch);
    }
    if (watch.cancelled) {
        result.read = false;
        result.cancelled = true;
        return result;
    }
    file->text_file_path = PathBesideResults(file->folder, file->text_file_path);
    result.report = errors.str();
    if (!result.read) result.stopped_at = FirstReadError(result.report);
    for (const std::string& w : file->warnings)
        result.report += "Warning: " + w + (w.empty() || w.back() != '\n' ? "\n" : "");
    return result;
}

std::string FinishResultsTrack(app_sync_results* track, const sync_results_file& file, CMemoryPCMStream* audio,
                               const document_opener& opener, bool* cancelled) {
    *cancelled = false;
    std::string report;
    if (audio) report = FitToRecording(track, file, audio, opener.fit_sections);
    if (track->articulation.empty() && opener.articulate) {
        std::unique_ptr<document_progress> dialog;
        if (opener.host->begin_progress) dialog = opener.host->begin_progress("Opening file...");
        *cancelled = !opener.articulate(track, dialog.get());
    }
    return report;
}

void SwapTrackLists(app_sync_results& a, app_sync_results& b) {
    a.phonemes.swap(b.phonemes);
    a.words.swap(b.words);
    a.punctuation.swap(b.punctuation);
    a.xml_events.swap(b.xml_events);
    a.gestures.swap(b.gestures);
    a.articulation.swap(b.articulation);
    a.envelope.swap(b.envelope);
}

// ---- opening ----

opened_document OpenDocumentFile(const std::string& given_path, const document_opener& opener) {
    opened_document opened;
    std::error_code ec;
    opened.path = fs::absolute(given_path, ec).lexically_normal().string();
    std::string reader_report;
    opened.ok = OpenInto(opener, &opened, &reader_report);
    // What the reader found is written however the opening ends, after what loading said.
    if (!reader_report.empty()) opened.report.push_back(opened.path + ":\n" + reader_report);
    return opened;
}
