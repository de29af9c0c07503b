// The Flash document; see phonarc_doc_flash.h.
#include "app/core/phonarc_doc_flash.h"

#include <algorithm>
#include <cctype>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/display_channels.h"
#include "app/core/document_open.h"
#include "app/core/prompts.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/util/file_utils.h"
#include "flash/gesture_generation.h"
#include "flash/gesture_selection.h"
#include "swf/flash_movie.h"
#include "swf/flash_stream.h"

namespace {

constexpr size_t kMaxLineText = 2047;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string RestOfLine(std::istream& in) {
    std::string rest;
    std::getline(in, rest);
    if (rest.size() > kMaxLineText) rest.resize(kMaxLineText);
    return Trim(rest);
}

// A number that does not read leaves the value alone; the word after it is read as a keyword.
void ReadInt(std::istream& in, int& value) {
    int v = 0;
    if (in >> v) {
        value = v;
    } else if (!in.eof()) {
        in.clear();
    }
}

// Every distinct fault of a template is named, in the order first met, so the author learns all of
// them from one load. A crafted template of a few hundred bytes can repeat one fault thousands of
// times: the repeats of a text are said once, with their count, on the line after it.
void WriteTemplateFaults(std::ostream& errors, const std::string& path,
                         const std::vector<std::string>& messages) {
    std::vector<const std::string*> order;
    std::unordered_map<std::string_view, size_t> times;
    for (const std::string& m : messages)
        if (times[m]++ == 0) order.push_back(&m);
    for (const std::string* m : order) {
        errors << "Reading Character file " << path << ": " << *m << '\n';
        const size_t n = times[*m];
        if (n > 1)
            errors << "Reading Character file " << path << ": the fault above, " << n << " times in all\n";
    }
}

// Loads the template at path into character. False with the reasons written to errors in the
// Output Window's words, one line each naming the file: a template that is damaged, too large or
// more than the memory can hold leaves the document without it and never ends the program.
// The load runs under the host's progress dialog, whose Cancel leaves the document without the
// template as a failed load does (the message says it was cancelled).
bool LoadCharacterTemplate(const document_host& host, const std::string& path, zuvo_swf_char& character,
                           std::ostream& errors) {
    std::vector<std::string> messages;
    std::unique_ptr<document_progress> dialog;
    if (host.begin_progress) dialog = host.begin_progress("Loading character template...");
    try {
        flash_ifstream swf(path, std::ios_base::binary);
        if (!swf) {
            errors << "Can't open character file " << path << ": " << ReasonWithoutPath(swf.error(), path) << '\n';
            return false;
        }
        if (!character.load(swf, messages, dialog.get()) && messages.empty())
            messages.push_back("the movie could not be read");
    } catch (const std::bad_alloc&) {
        messages.assign(1, "there is not enough memory to load it");
    } catch (const std::length_error&) {
        messages.assign(1, "there is not enough memory to load it");
    }
    WriteTemplateFaults(errors, path, messages);
    return messages.empty();
}

}  // namespace

void ReadCharacterInfo(std::istream& in, flash_character_info& info) {
    std::string word;
    while (in >> word) {
        const std::string kw = Lower(word);
        if (kw == "character") {
            info.character_path = RestOfLine(in);
        } else if (kw == "frame_rate") {
            ReadInt(in, info.frame_rate);
        } else if (kw == "publish_file") {
            info.publish_file = RestOfLine(in);
        } else if (kw == "swf6_compress") {
            int v = info.compress ? 1 : 0;
            ReadInt(in, v);
            info.compress = v != 0;
        } else if (kw == "audio_bitrate") {
            ReadInt(in, info.audio_bitrate);
        } else if (kw == "no_protect") {
            info.protect = false;
        } else if (kw == "no_ambients") {
            info.ambients = false;
        } else if (kw == "end_character_info") {
            std::string rest;
            std::getline(in, rest);
            return;
        }
    }
}

void WriteCharacterInfo(std::ostream& out, const flash_character_info& info, int template_rate) {
    out << "character " << info.character_path << '\n' << std::flush;
    if (info.frame_rate != template_rate) out << "frame_rate " << info.frame_rate << '\n' << std::flush;
    if (!info.publish_file.empty()) out << "publish_file " << info.publish_file << '\n' << std::flush;
    out << "swf6_compress " << (info.compress ? 1 : 0) << '\n' << std::flush;
    if (info.audio_bitrate > 0) out << "audio_bitrate " << info.audio_bitrate << '\n' << std::flush;
    if (!info.protect) out << "no_protect\n" << std::flush;
    if (!info.ambients) out << "no_ambients\n" << std::flush;
    out << "end_character_info\n" << std::flush;
}

CPhonarcDocFlash::CPhonarcDocFlash(const document_host& host) : CPhonarcDoc(host) {}

std::optional<CPhonarcDocFlash::character_state> CPhonarcDocFlash::ReadSections(const sync_results_file& file,
                                                                                std::istream& in,
                                                                                std::ostream& errors,
                                                                                CProgress* progress) {
    character_state state;
    ReadCharacterInfo(in, state.info);
    if (state.info.character_path.empty()) return std::nullopt;
    state.info.character_path = PathBesideResults(file.folder, state.info.character_path);

    // The sections are the user's work: a template that does not load keeps its path and the
    // gesture section as it was read, for the next save.
    if (!LoadCharacterTemplate(host(), state.info.character_path, state.character, errors)) {
        state.character = zuvo_swf_char();
        state.kept_gestures.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return state;
    }
    state.loaded = true;
    if (ReadGestures(state, in, errors, progress) == gestures_read::cancelled) return std::nullopt;
    return state;
}

CPhonarcDocFlash::gestures_read CPhonarcDocFlash::ReadGestures(character_state& state, std::istream& section,
                                                              std::ostream& errors, CProgress* progress) {
    state.anim.set_character(&state.character);
    if (state.info.frame_rate != 0) state.anim.set_frame_rate(state.info.frame_rate);
    cancel_watch watch(progress);
    const bool whole = state.anim.read_gesture_section(section, errors, &watch);
    if (watch.cancelled) return gestures_read::cancelled;
    return whole ? gestures_read::whole : gestures_read::stopped;
}

bool CPhonarcDocFlash::ReadResults(sync_results_file& file, std::istream& in, std::ostream& errors,
                                   CProgress* progress) {
    const bool result = CPhonarcDoc::ReadResults(file, in, errors, progress);
    opened_ = ReadSections(file, in, errors, progress);
    // Its animation on its own template, which the move took along.
    if (opened_) opened_->anim.set_character(opened_->loaded ? &opened_->character : nullptr);
    return result;
}

void CPhonarcDocFlash::FinishOpenSections(bool opened) {
    std::optional<character_state> read = std::move(opened_);
    opened_.reset();
    if (opened && read) SetCharacterState(std::move(*read));
}

bool CPhonarcDocFlash::WriteExtraSections(int unused, int flags, std::ostream& out) {
    if (!CPhonarcDoc::WriteExtraSections(unused, flags, out)) return false;
    if (info_.character_path.empty()) return static_cast<bool>(out);
    // Without a loaded template the rate is written whenever it is set.
    WriteCharacterInfo(out, info_, HasTemplate() ? character_.frame_rate() : 0);
    if (HasTemplate()) {
        anim_.write_gesture_section(out);
    } else {
        out << kept_gestures_ << std::flush;
    }
    return static_cast<bool>(out);
}

marker_fit FitAnimToRecording(FZuvoAnim& anim, int length_ms) {
    marker_fit fit;
    fit.reach = GestureReach(*anim.get_gestures());
    fit.counts = anim.fit_to_length(length_ms);
    return fit;
}

marker_fit CPhonarcDocFlash::FitSectionsToRecording(int length_ms, multi_action* group) {
    // Without a group: an open, whose gestures are not the document's until it ends.
    if (!group) return FitAnimToRecording(opened_ ? opened_->anim : anim_, length_ms);
    FZuvoAnim fitted = anim_;
    const marker_fit fit = FitAnimToRecording(fitted, length_ms);
    if (fit.counts.changed())
        group->Add(new swf_edit_action(group->GetName(), this, anim_copy<FZuvoAnim>(anim_), anim_copy<FZuvoAnim>(fitted)));
    return fit;
}

void CPhonarcDocFlash::SetCharacter(const zuvo_swf_char& character) {
    character_ = character;
    anim_.set_character(&character_);
    RefreshViews();
}

void CPhonarcDocFlash::SetAnim(const FZuvoAnim& anim) {
    anim_ = anim;
    // Copies made before the template was replaced still point at the old one.
    if (anim_.get_character()) anim_.set_character(&character_);
    RefreshViews();
}

void CPhonarcDocFlash::SetAnim(const anim_snapshot& anim) {
    if (const auto* copy = dynamic_cast<const anim_copy<FZuvoAnim>*>(&anim)) SetAnim(copy->anim);
}

flash_gesture_selection* CPhonarcDocFlash::FindFlashGesturesView() const {
    return frame_ ? frame_->FindFlashGesturesView() : nullptr;
}

namespace {

// "and gesture section (N lines) were " for a section of N non-blank lines, else "was ".
std::string GestureLinesLeftOut(const std::string& section) {
    size_t lines = 0;
    for (size_t at = 0; at < section.size();) {
        const size_t end = std::min(section.find('\n', at), section.size());
        if (section.find_first_not_of(" \t\r\f\v", at) < end) ++lines;
        at = end + 1;
    }
    if (lines == 0) return "was ";
    return "and gesture section (" + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ") were ";
}

// A change of template (chosen, or imported with markers) as one step of the history: it holds
// all the sections say, the kept ones of a template that did not load too. It holds the state the
// document does not: the one after it until it is done, then the one before, and each Do, Undo
// and Redo exchanges it with the document's, so a long animation is never copied.
class character_action : public sections_action {
public:
    character_action(const std::string& name, CPhonarcDocFlash* doc, CPhonarcDocFlash::character_state after)
        : sections_action(static_cast<anim_target*>(doc), 0, true), doc_(doc), other_(std::move(after)) {
        SetName(name);
        other_.anim.set_character(other_.loaded ? &other_.character : nullptr);
    }
    // The chosen template's gestures, fitted before the step is done.
    marker_fit FitToRecording(int length_ms) override {
        return other_.loaded ? FitAnimToRecording(other_.anim, length_ms) : marker_fit{};
    }
    void Do() override {
        CAction::Do();
        doc_->ExchangeCharacterState(other_);
    }
    void Undo() override {
        CAction::Undo();
        doc_->ExchangeCharacterState(other_);
    }
    void Redo() override {
        CAction::Redo();
        doc_->ExchangeCharacterState(other_);
    }

private:
    CPhonarcDocFlash* doc_;
    CPhonarcDocFlash::character_state other_;
};

}  // namespace

CPhonarcDocFlash::character_state CPhonarcDocFlash::CharacterState() const {
    return {info_, character_, anim_, HasTemplate(), kept_gestures_};
}

void CPhonarcDocFlash::ExchangeCharacterState(character_state& state) {
    const bool loaded = HasTemplate();
    character_state held{std::move(info_), std::move(character_), std::move(anim_), loaded, std::move(kept_gestures_)};
    SetCharacterState(std::move(state));
    state = std::move(held);
    state.anim.set_character(state.loaded ? &state.character : nullptr);
}

void CPhonarcDocFlash::SetCharacterState(character_state state) {
    info_ = std::move(state.info);
    character_ = std::move(state.character);
    anim_ = std::move(state.anim);
    anim_.set_character(state.loaded ? &character_ : nullptr);
    kept_gestures_ = std::move(state.kept_gestures);
    if (frame_) {
        // A template brings the bar up; only the user puts it away, so a state without one
        // leaves it showing its invitation.
        if (state.loaded) frame_->ShowFlashGesturesBar(true);
        if (flash_gesture_selection* view = frame_->FindFlashGesturesView()) view->OnCharacterChanged(true);
    }
    RefreshViews();
}

std::unique_ptr<sections_action> CPhonarcDocFlash::ReadImportedSections(const sync_results_file& file,
                                                                        std::istream& in,
                                                                        std::ostream& errors,
                                                                        CProgress* progress) {
    std::optional<character_state> read = ReadSections(file, in, errors, progress);
    if (!read) return nullptr;
    // A template that does not load does not replace the document's own (loaded or kept), whose
    // sections would be lost to it; the user is told what was left out. A document without one
    // keeps the file's sections as opening does, so the next save does not drop them.
    if (!read->loaded && !info_.character_path.empty()) {
        errors << "This file's character section " << GestureLinesLeftOut(read->kept_gestures)
               << "not imported: the document keeps its own template, " << info_.character_path << ".\n";
        return nullptr;
    }
    return std::make_unique<character_action>("Import", this, std::move(*read));
}

bool CPhonarcDocFlash::SelectCharacterTemplate(const std::string& path, std::ostream& errors) {
    character_state after;
    after.info = info_;
    after.info.character_path = path;
    if (!LoadCharacterTemplate(host(), path, after.character, errors)) return false;
    after.loaded = true;

    // The gestures keep their names; their clips are those of the new template, found as a
    // results file finds them (a gesture the template lacks keeps no clip).
    std::ostringstream reading;
    bool whole = true;
    {
        // A long animation takes a while to write and read into the new template: under the
        // dialog, whose Cancel leaves the document as it was, as a cancelled load does.
        std::unique_ptr<document_progress> dialog;
        if (host().begin_progress) dialog = host().begin_progress("Loading character template...");
        cancel_watch watch(dialog.get());
        std::stringstream gestures;
        if (HasTemplate()) anim_.write_gesture_section(gestures, &watch);
        else gestures << kept_gestures_;
        const gestures_read read = watch.cancelled ? gestures_read::cancelled : ReadGestures(after, gestures, reading, &watch);
        if (read == gestures_read::cancelled) {
            WriteTemplateFaults(errors, path, {kSwfLoadCancelled});
            return false;
        }
        whole = read == gestures_read::whole;
    }
    // The history takes the action over.
    auto* action = new character_action(kTextSelectCharacter, this, std::move(after));
    // The line counts from the start of the document's gesture section, not of the template.
    std::string said;
    if (!reading.str().empty()) {
        said = "Reading the gesture section into the template " + path + ":\n" + reading.str();
        if (!whole)
            said += std::string("The gestures from that line on were left out; Edit > Undo ") + kTextSelectCharacter +
                    " gives them back.\n";
    }
    // Gestures kept from a template that did not load were never fitted to the recording.
    if (audio()) {
        const int length_ms = RecordingLengthMs(audio());
        said += FitWarning(action->FitToRecording(length_ms), length_ms);
    }
    action->Do();
    if (!said.empty()) LogText((path_name().empty() ? "" : path_name() + ":\n") + said);
    return true;
}

bool CPhonarcDocFlash::OnSelectCharacter() {
    IPrompts* prompts = host().prompts;
    if (!prompts) return false;
    FileDialogRequest request;
    request.title = kTextSelectCharacter;
    request.filter = "Flash Character Templates (*.swf)|*.swf|All Files (*.*)|*.*||";
    request.defaultExtension = "swf";
    request.initialPath = info_.character_path;
    const std::optional<std::string> path = prompts->ChooseFile(request);
    if (!path) return false;
    std::ostringstream errors;
    if (SelectCharacterTemplate(*path, errors)) return true;
    prompts->MessageBox(TemplateFaultsForMessageBox(errors.str()), PromptButtons::Ok);
    return false;
}

// A template can have more distinct faults than a screen holds: past a screenful the message box
// shows the first lines and the Output Window takes every one, so OK stays within reach.
std::string CPhonarcDocFlash::TemplateFaultsForMessageBox(const std::string& faults) {
    constexpr size_t kShownLines = 20;
    size_t cut = faults.size(), shown = 0, rest = 0;
    for (size_t at = 0; at < faults.size();) {
        const size_t end = std::min(faults.find('\n', at), faults.size());
        if (end > at) {  // a fault's own line feed leaves a blank line, which is no fault
            if (shown < kShownLines) ++shown;
            else if (rest++ == 0) cut = at;
        }
        at = end + 1;
    }
    if (rest == 0) return faults;
    LogText(faults.back() == '\n' ? faults : faults + '\n');
    return faults.substr(0, cut) + "... and " + std::to_string(rest) + " more, all named in the Output Window.\n";
}

void CPhonarcDocFlash::CommitAnim(const std::string& name, const FZuvoAnim& after) {
    auto* action = new swf_edit_action(name, this, anim_copy<FZuvoAnim>(anim_), anim_copy<FZuvoAnim>(after));
    action->Do();  // the history takes the action over
}

bool CPhonarcDocFlash::EditAnim(const std::string& name, const std::function<void(FZuvoAnim&)>& edit) {
    FZuvoAnim copy = anim_;
    {
        // Most edits find their transitions at once; a template of long clips can take seconds.
        const auto& begin = host().begin_brief_progress ? host().begin_brief_progress : host().begin_progress;
        std::unique_ptr<document_progress> dialog;
        if (begin) dialog = begin("Finding the frames between gestures...");
        if (!copy.search_under(dialog.get(), [&] { edit(copy); })) return false;
    }
    CommitAnim(name, copy);
    return true;
}

void CPhonarcDocFlash::OnExtractGestures() {
    app_sync_results track = this->track(1);
    if (track.phonemes.empty()) {
        host().prompts->MessageBox(kTextLipsyncFirst, PromptButtons::Ok);
        return;
    }
    const int duration = RecordingLengthMs(audio());
    if (HasTemplate()) {
        // Placing gestures searches the template's clips for transitions: long clips take a while,
        // so it runs under the progress dialog, whose Cancel leaves the document as it was.
        FZuvoAnim copy = anim_;
        {
            std::unique_ptr<document_progress> dialog;
            if (host().begin_progress) dialog = host().begin_progress("Extracting gestures...");
            if (!copy.extract_gestures(track, duration, dialog.get())) return;
        }
        track.gestures = copy.get_auto_gestures();
        auto* group = new multi_action(kTextAutoGesture, this);
        group->Add(new swf_edit_action(kTextAutoGesture, this, anim_copy<FZuvoAnim>(anim_), anim_copy<FZuvoAnim>(copy)));
        CommitTrackEdit(kTextAutoGesture, track, 1, -1, -1, group);
        if (frame_) frame_->ShowChannel(kShowFlashGestures);
    } else {
        track.gestures = GenerateGesturesWithoutTemplate(track, !results_file().script_text.empty());
        // A track read from a results file may run past the recording; its gestures may not.
        KeepGesturesWithinRecording(track.gestures, duration);
        CommitTrackEdit(kTextAutoGesture, track, 1, -1, -1);
    }
    if (frame_) frame_->ShowChannel(kShowGestures);
}

namespace {

std::vector<command_row<CPhonarcDocFlash>> MakeFlashRows() {
    using D = CPhonarcDocFlash;
    std::vector<command_row<D>> rows = {
        {cmd::ExtractGestures, [](D& d) { d.OnExtractGestures(); }, {}, kNeedDocument},
        {cmd::SelectCharacter, [](D& d) { d.OnSelectCharacter(); }, {}, kNeedDocument},
    };
    for (int id : {cmd::ExportLipsync, cmd::PublishSettings, cmd::PublishSwf})
        rows.push_back({id, [](D&) {}, [](D&) { return EnabledIf(false); }});
    return rows;
}

}  // namespace

const std::vector<command_row<CPhonarcDocFlash>>& FlashDocumentCommandRows() {
    static const std::vector<command_row<CPhonarcDocFlash>> rows = MakeFlashRows();
    return rows;
}
