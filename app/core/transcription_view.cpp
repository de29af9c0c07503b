// The script editor's file commands and cue tags.
#include "app/core/document_open.h"
#include "app/core/transcription_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/core/prompts.h"
#include "app/core/script_text.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/text/text_encoding.h"
#include "engine/util/string_utils.h"
#include "engine/util/xml_tag.h"
#include "platform/safe_save.h"

// Both callbacks call audio() each time they run, so they see whichever stream is current then
// rather than the one present when they were installed; with no stream, ms_to_frames gives 0.
void SetRecordingTimes(transcription_host* host, std::function<CMemoryPCMStream*()> audio) {
    host->recording_ms = [audio] {
        CMemoryPCMStream* stream = audio();
        return RecordingLengthMs(stream);
    };
    host->ms_to_frames = [audio](int32_t ms) -> int64_t {
        CMemoryPCMStream* stream = audio();
        return stream ? stream->MsToFrames(ms) : 0;
    };
}

std::string MakeCutTag(int32_t ms) {
    char tag[48];
    // For example 1500 gives <cut ms="1500"/>; the 48 bytes hold the 12 fixed characters plus any
    // int32 with its sign.
    std::snprintf(tag, sizeof tag, "<cut ms=\"%d\"/>", ms);
    return tag;
}

std::string ScriptSaveFailedMessage(const std::string& path, const std::string& save_error) {
    return "Sorry, " + path + " could not be saved:\n" + FileWriteFailure(path, save_error) +
           "\n\nWould you like to save this file as a different name?";
}

namespace {

// The whole cue tag that starts at from: its end; -1 when none starts there.
int32_t CutTagEnd(const std::string& text, size_t from) {
    // A cheap prefix test before the full tag parse.
    if (text.compare(from, 4, "<cut") != 0) return -1;
    std::string name;
    std::map<std::string, std::string> attributes;
    int consumed = 0;
    if (!ParseXmlTag(text.substr(from), name, attributes, consumed) || name != "cut") return -1;
    // One never closed is the user's text, as the transcriber reads it.
    if (consumed <= 0 || text[from + static_cast<size_t>(consumed) - 1] != '>') return -1;
    return static_cast<int32_t>(from) + consumed;
}

// The cue tag next to position with nothing but white space between, after it or before it.
bool CutTagNextTo(const std::string& text, int32_t position, bool after, int32_t* start, int32_t* end) {
    const auto size = static_cast<int32_t>(text.size());
    // After: skip blanks forward and need a tag starting right there. Before: skip blanks
    // backward, need a '>' just before, then take the nearest "<cut" behind it. For "ab <cut
    // ms=\"5\"/>  cd" at the 'c' (18), the backward search skips two blanks, finds the tag at 3
    // and returns 3 to 16.
    int32_t at = std::clamp<int32_t>(position, 0, size);
    if (after) {
        while (at < size && IsBlank(text[static_cast<size_t>(at)])) ++at;
        const int32_t e = CutTagEnd(text, static_cast<size_t>(at));
        if (e < 0) return false;
        *start = at;
        *end = e;
        return true;
    }
    while (at > 0 && IsBlank(text[static_cast<size_t>(at) - 1])) --at;
    if (at == 0 || text[static_cast<size_t>(at) - 1] != '>') return false;
    const size_t open = text.rfind("<cut", static_cast<size_t>(at) - 1);
    // The nearest "<cut" must parse as a tag ending exactly at the '>' found; otherwise that '>'
    // belongs to other text.
    if (open == std::string::npos || CutTagEnd(text, open) != at) return false;
    *start = static_cast<int32_t>(open);
    *end = at;
    return true;
}

}  // namespace

// At the end: a tag after to, else one just before to that starts no earlier than from, inside the
// range. At the start: a tag just before from, else one after from that ends no later than to. to
// is clamped to at least from.
bool FindCutTagBeside(const std::string& text, int32_t from, int32_t to, bool at_end, int32_t* start, int32_t* end) {
    const auto size = static_cast<int32_t>(text.size());
    from = std::clamp<int32_t>(from, 0, size);
    to = std::clamp<int32_t>(to, from, size);
    int32_t s = 0, e = 0;
    if (at_end) {
        if (!CutTagNextTo(text, to, true, &s, &e) && !(CutTagNextTo(text, to, false, &s, &e) && s >= from)) {
            return false;
        }
    } else if (!CutTagNextTo(text, from, false, &s, &e) && !(CutTagNextTo(text, from, true, &s, &e) && e <= to)) {
        return false;
    }
    *start = s;
    *end = e;
    return true;
}

// ---- CBEOpenScriptAction ----

CBEOpenScriptAction::CBEOpenScriptAction(CTranscriptionView* view, std::string text, std::string path)
    : CBESetSelectionAction(view, kIdsOpenScript, text, 0, view->control().GetTextLength()),
      editor_(view),
      old_break_(view->control().LineBreak()),
      new_break_(DetectLineBreak(text)),
      old_file_(view->file()),
      new_file_(std::make_shared<std::string>(std::move(path))) {}

// The new line break is set after the old text is cleared and before the base Perform inserts the
// opened text, so the insertion is made under the new convention.
void CBEOpenScriptAction::Perform() {
    edit_control& c = view_->control();
    c.SetSel(0, -1);
    c.ReplaceSel("");
    c.SetLineBreak(new_break_);
    CBESetSelectionAction::Perform();
    editor_->SetFile(new_file_);
}

void CBEOpenScriptAction::Undo() {
    CBEAction::Undo();
    // The opened text is captured on the first Undo only, then kept for every later Undo and Redo.
    if (after_pending_) {
        after_pending_ = false;
        CaptureRange(after_);
    }
    DeleteRange(after_);
    // The old line break is restored before the old text goes back in, mirroring Perform.
    view_->control().SetLineBreak(old_break_);
    InsertRange(before_);
    editor_->SetFile(old_file_);
}

void CBEOpenScriptAction::Redo() {
    CBEAction::Redo();
    DeleteRange(before_);
    view_->control().SetLineBreak(new_break_);
    InsertRange(after_);
    editor_->SetFile(new_file_);
}

// ---- CTranscriptionView ----

CTranscriptionView::CTranscriptionView(edit_control& control, transcription_host host)
    : CBetterEditView(control), host_(std::move(host)) {
    // The script file the editor opened or saved is in use as long as the editor is.
    listing_ = file_use_listing([this]() -> std::vector<file_in_use> {
        // With no file, nothing is listed; the document name is used when the host gives one.
        if (file_->empty()) return {};
        const std::string user = host_.document_name ? host_.document_name() : "the script editor";
        return {{*file_, "the script file", user, ScriptOwner(), file_kind::script}};
    });
}

void CTranscriptionView::SetInitialText(const std::string& utf8) {
    SetCurrentAction(nullptr);
    control().SetSel(0, -1);
    control().ReplaceSel("");
    // The line break is taken from the text before it is set, as the opened script's convention.
    control().SetLineBreak(DetectLineBreak(utf8));
    control().SetText(utf8);
}

std::unique_ptr<CBESetSelectionAction> CTranscriptionView::MakeCutTagAction(int32_t ms, int32_t position) {
    return MakeCutTagAction(ms, position, position);
}

// The action takes the range the control reports after SetSel rather than the arguments; an
// insertion (start == end) passes the same position twice, so nothing is replaced.
std::unique_ptr<CBESetSelectionAction> CTranscriptionView::MakeCutTagAction(int32_t ms, int32_t start, int32_t end) {
    control().SetSel(start, end);
    control().ScrollCaret();
    SetCurrentAction(nullptr);
    int32_t s = 0;
    int32_t e = 0;
    control().GetSel(&s, &e);
    return std::make_unique<CBESetSelectionAction>(this, kIdsCueMarker, MakeCutTag(ms), s, start == end ? s : e);
}

bool CTranscriptionView::InsertCutTagAt(int32_t ms, int32_t position) {
    EndCurrentAction();
    DoAction(MakeCutTagAction(ms, position));
    // Always reports success.
    return true;
}

// The segment runs from the end of the opening tag to the start of the closing tag. With <cut
// ms="1000"/>hello<cut ms="2000"/> and the tags found around the caret, it starts at 16, is 5 long
// and spans 1000 to 2000 ms. With no opening tag it starts at 0 and 0 ms; with no closing one it
// runs to the text's end and the recording's length.
void CTranscriptionView::FindCutSegment(int32_t caret, int32_t* text_start, int32_t* text_length, int32_t* start_ms,
                                        int32_t* end_ms) const {
    const std::string text = control().GetText();
    auto parse = [&text](int32_t at, int32_t* consumed, int32_t* ms) {
        std::string name;
        std::map<std::string, std::string> attributes;
        int position = 0;
        if (!ParseXmlTag(text.substr(static_cast<size_t>(at)), name, attributes, position)) return false;
        *consumed = position;
        auto it = attributes.find("ms");
        *ms = it == attributes.end() ? 0 : std::atoi(it->second.c_str());
        return true;
    };
    int32_t open_start = caret;
    int32_t open_end = caret;
    int32_t close_start = caret;
    int32_t close_end = caret;
    bool has_open = FindTextFrom("<cut", open_start, open_end, false, true);
    bool has_close = FindTextFrom("<cut", close_start, close_end, true, true);
    int32_t consumed = 0;
    *text_start = 0;
    *start_ms = 0;
    if (has_open && parse(open_start, &consumed, start_ms)) {
        *text_start = open_start + consumed;
    } else {
        *start_ms = 0;
    }
    auto size = static_cast<int32_t>(text.size());
    int32_t segment_end = size;
    *end_ms = host_.recording_ms ? host_.recording_ms() : 0;
    if (has_close && parse(close_start, &consumed, end_ms)) segment_end = close_start;
    // A tag left open swallows the text up to the end: then the segment is empty, never negative.
    *text_length = std::max(0, segment_end - *text_start);
}

void CTranscriptionView::HilightCutMarker() {
    int32_t s = 0;
    int32_t e = 0;
    GetSel(&s, &e);
    int32_t start = 0;
    int32_t length = 0;
    int32_t start_ms = 0;
    int32_t end_ms = 0;
    FindCutSegment(s, &start, &length, &start_ms, &end_ms);
    EndCurrentAction();
    SelectRange(start, start + length);
    control().ScrollCaret();
    // The audio selection follows only when the host supplies both the selection and the
    // conversion callbacks.
    if (host_.select_audio && host_.ms_to_frames) host_.select_audio(host_.ms_to_frames(start_ms), host_.ms_to_frames(end_ms));
}

bool CTranscriptionView::OpenScriptFile(const std::string& path, std::string* error) {
    std::string text;
    std::string why;
    // A file that cannot be read or is no text leaves the editor untouched; a readable one is
    // opened as an undoable action.
    switch (ReadScriptText(path, &text, &why)) {
        case script_file_read::unreadable:
            if (error) *error = std::string(kTextReadScriptFailed) + (why.empty() ? "" : ":\n" + why);
            return false;
        case script_file_read::not_text:
            if (error) *error = "Sorry, " + path + " is not a text file: " + why + ".\n\nThe script was left as it was.";
            return false;
        case script_file_read::read:
            break;
    }
    EndCurrentAction();
    DoAction(std::make_unique<CBEOpenScriptAction>(this, text, path));
    return true;
}

bool CTranscriptionView::SaveScriptFile(const std::string& path, std::string* error) const {
    // The editor's text is written byte for byte, line breaks as they stand in the control.
    return SaveBytesSafely(path, control().GetText(), error);
}

bool CTranscriptionView::OnOpenTextTranscription() {
    // Without prompts nothing can be chosen, so the command does nothing.
    if (!host_.prompts) return false;
    FileDialogRequest request;
    request.filter = kScriptFileFilter;
    request.open = true;
    std::optional<std::string> path = host_.prompts->ChooseFile(request);
    if (!path) return false;
    std::string error;
    if (OpenScriptFile(*path, &error)) return true;
    host_.prompts->MessageBox(error, PromptButtons::Ok);
    return false;
}

bool CTranscriptionView::ConfirmScriptWrite(const std::string& path, bool ask_replace) const {
    if (!host_.prompts) return false;
    // Save passes ask_replace false and Save As true; the same owner is given here as in the
    // in-use listing.
    return ConfirmFileWrite({path, "the script", ScriptOwner(), {file_kind::script}, {}, ask_replace}, *host_.prompts);
}

const void* CTranscriptionView::ScriptOwner() const { return host_.document ? host_.document : this; }

bool CTranscriptionView::WriteScriptTo(const std::string& path) {
    std::string error;
    // A target that could not be written never becomes the editor's file: the next Save would go
    // there, and the writers' check would guard it instead of the script the user has.
    if (SaveScriptFile(path, &error)) {
        // Renames the file of this stretch of the history: an Open undone and redone across
        // this save comes back to the name saved to.
        *file_ = path;
        return true;
    }
    // Agreeing to save elsewhere leads to Save As, which can fail and ask again, so the user may
    // go round this until they decline or a write succeeds.
    if (host_.prompts &&
        host_.prompts->MessageBox(ScriptSaveFailedMessage(path, error), PromptButtons::YesNo) == PromptAnswer::Yes)
        return OnSaveTextTranscriptionAs();
    return false;
}

bool CTranscriptionView::OnSaveTextTranscription() {
    // A copy: the failure's Save As may rename the file.
    const std::string name = *file_;
    if (name.empty()) return OnSaveTextTranscriptionAs();
    // The editor's own file may since have become another document's recording or results.
    if (host_.prompts && !ConfirmScriptWrite(name, false)) return false;
    return WriteScriptTo(name);
}

bool CTranscriptionView::OnSaveTextTranscriptionAs() {
    if (!host_.prompts) return false;
    std::string proposed = *file_;
    // With no file yet, the recording's name with .txt is proposed: "take.wav" becomes "take.txt".
    if (proposed.empty() && host_.audio_path) {
        std::string audio = host_.audio_path();
        if (!audio.empty()) proposed = std::filesystem::path(audio).replace_extension(".txt").string();
    }
    FileDialogRequest request;
    request.filter = kScriptFileFilter;
    request.defaultExtension = ".txt";
    request.initialPath = proposed;
    request.open = false;
    std::optional<std::string> path = host_.prompts->ChooseFile(request);
    // A cancelled dialog or an empty name saves nothing.
    if (!path || path->empty()) return false;
    // Refused or not agreed: the editor keeps the file it had.
    if (!ConfirmScriptWrite(*path, true)) return false;
    return WriteScriptTo(*path);
}
