// The script editor of a document: the undoable editor plus the script's text file and the cue
// tags "<cut ms="N"/>" that tie a point of the script to a time of the recording. The recognition
// commands align the text between two tags with the audio between their times.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/core/better_edit.h"
#include "app/core/file_use.h"

class CMemoryPCMStream;
class IPrompts;

constexpr const char* kTextReadScriptFailed = "Sorry, an error occurred trying to read in the specified file";
constexpr const char* kScriptFileFilter = "Text Files (*.txt)|*.txt||";

// The question after the script could not be saved at path, naming the file and why (save_error:
// the safe save's reason).
std::string ScriptSaveFailedMessage(const std::string& path, const std::string& save_error);

// What the editor needs of its document. Each function may be empty.
struct transcription_host {
    IPrompts* prompts = nullptr;  // required for the file commands
    std::function<std::string()> audio_path;
    std::function<int32_t()> recording_ms;           // the recording's length
    std::function<int64_t(int32_t ms)> ms_to_frames;  // a time as a sample position of the audio
    std::function<void(int64_t start, int64_t end)> select_audio;
    // The document the script belongs to: its script files are the editor's to save over, and
    // its name is the user of the editor's file when another writer is refused.
    const void* document = nullptr;
    std::function<std::string()> document_name;
};

// Fills the host's recording_ms and ms_to_frames from the audio a document holds at the time of
// asking (no audio: 0).
void SetRecordingTimes(transcription_host* host, std::function<CMemoryPCMStream*()> audio);

// The cue tag for a time.
std::string MakeCutTag(int32_t ms);

// The cue tag that stands at an end of the script selection [from, to) of text with nothing but
// white space between, just outside the selection or just inside it: at its end (at_end) the first
// tag after it, else the selection's last tag; at its start the last tag before it, else the
// selection's first tag. False when there is none; else [*start, *end) is the tag's text.
bool FindCutTagBeside(const std::string& text, int32_t from, int32_t to, bool at_end, int32_t* start, int32_t* end);

class CTranscriptionView;

// The file a stretch of the history's script belongs to: the one the editor started with, or one
// an Open made. Save As renames the file of the stretch it is made in, so Undo and Redo of an Open
// give back the file as it was last named, never a name the user has since saved elsewhere.
using script_file = std::shared_ptr<std::string>;

// Replaces the whole script as one undoable step, adopting the new text's line breaks, so older
// script actions keep finding the text they were made on. The script's file goes with its text:
// Save after Undo writes the restored text where it came from, not over the file just opened.
class CBEOpenScriptAction : public CBESetSelectionAction {
public:
    CBEOpenScriptAction(CTranscriptionView* view, std::string text, std::string path);
    void Perform() override;
    void Undo() override;
    void Redo() override;

private:
    CTranscriptionView* editor_;
    std::string old_break_;
    std::string new_break_;
    script_file old_file_;
    script_file new_file_;
};

// User-interface thread only.
class CTranscriptionView : public CBetterEditView {
public:
    CTranscriptionView(edit_control& control, transcription_host host);

    void SetHost(transcription_host host) { host_ = std::move(host); }
    const std::string& file_name() const { return *file_; }
    // The file the script is saved to and guarded as; Undo and Redo of an Open swap it.
    const script_file& file() const { return file_; }
    void SetFile(script_file file) { file_ = std::move(file); }

    // The document's script as the editor's first text: no undo step, line breaks as the text has them.
    void SetInitialText(const std::string& utf8);

    // ---- cue tags ----
    // An action that inserts the tag for ms at position; not done yet (the caller does it or adds
    // it to a group). Puts the caret there and ends the current action.
    std::unique_ptr<CBESetSelectionAction> MakeCutTagAction(int32_t ms, int32_t position);
    // The same, putting the tag in place of [start, end) (another tag the new one replaces).
    std::unique_ptr<CBESetSelectionAction> MakeCutTagAction(int32_t ms, int32_t start, int32_t end);
    bool InsertCutTagAt(int32_t ms, int32_t position);
    // The script between the cue tags around the caret and the times of those tags.
    void FindCutSegment(int32_t caret, int32_t* text_start, int32_t* text_length, int32_t* start_ms,
                        int32_t* end_ms) const;
    void HilightCutMarker();

    // ---- the script file ----
    bool OnOpenTextTranscription();
    bool OnSaveTextTranscription();
    bool OnSaveTextTranscriptionAs();
    // Replaces the script with the file's text as one undoable step. False when it can't be read
    // or is no text (a recording, binary data), with error (when given) the message for the user.
    bool OpenScriptFile(const std::string& path, std::string* error = nullptr);
    // Writes the script byte for byte; false when it could not be saved.
    bool SaveScriptFile(const std::string& path, std::string* error = nullptr) const;

private:
    // The door of the script's saves; ask_replace for a name just chosen.
    bool ConfirmScriptWrite(const std::string& path, bool ask_replace) const;
    // Writes the script at path and only then takes path as the editor's file; a failure says
    // why and offers another name.
    bool WriteScriptTo(const std::string& path);
    // Whose script files the editor may save over: its document's, or its own without one.
    const void* ScriptOwner() const;

    transcription_host host_;
    script_file file_ = std::make_shared<std::string>();
    file_use_listing listing_;
};
