// The recognition commands over the one recognition run; see recognition_commands.h.
#include "app/core/recognition_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <climits>
#include <cstring>
#include <optional>

#include "app/core/lexicon_mgr.h"
#include "app/core/marker_commands.h"
#include "app/core/output_log.h"
#include "app/core/prompts.h"
#include "app/core/transcription_view.h"
#include "engine/api/error_messages.h"
#include "engine/articulation/phoneme_mixture_articulator.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/recognition/acoustic_hmm.h"
#include "engine/text/lexicon_file.h"
#include "engine/util/built_in_resources.h"
#include "engine/util/engine_guard.h"
#include "engine/util/error_codes.h"
#include "engine/util/file_utils.h"
#include "engine/util/resource_data.h"
#include "model/edit_actions.h"

namespace {

// Far above any model image; a file this large is not one.
constexpr size_t kModelFileLimit = size_t{1} << 30;
// A piece aligned this close to the start of the recording needs no opening cue tag.
constexpr int kStartTagMinMs = 100;

void Tell(CPhonarcDoc& doc, const std::string& text) { doc.host().prompts->MessageBox(text, PromptButtons::Ok); }

std::string Format(const char* format, const std::string& value) {
    std::string text = format;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Where the user reads what in the script was skipped or read otherwise.
void LogWarnings(const RecognitionResult& result) {
    COutputLog* log = GetOutputLog();
    if (!log) return;
    for (const ScriptWarning& w : result.warnings) {
        const std::string line = "Warning: script " + w.ToString() + "\n";
        for (size_t at = 0; at < line.size(); at += kOutputLogMaxText)
            log->AddText(line.substr(at, kOutputLogMaxText).c_str());
    }
}

void Run(const recognition_context& context, const char* status, RecognitionParams& params,
         RecognitionResult* result) {
    if (context.run) {
        context.run(status, params, result);
    } else {
        RunRecognition(params, result);
    }
}

// The selected span of the recording in frames; false for no selection, a cursor, or a
// selection wholly past the recording.
bool SelectedAudio(const CPhonarcDoc& doc, int* start, int* end) {
    timeline_selection selection;
    if (!doc.audio() || !doc.GetSelection(&selection)) return false;
    const int total = static_cast<int>(doc.audio()->GetFrameCount());
    *start = std::clamp(selection.start, 0, total);
    *end = std::clamp(selection.end, 0, total);
    return *start != *end;
}

// A run over the selection needs one: the whole recording in its place would replace the whole
// alignment with the words of a piece of it. False (the user asked to select) without one.
bool RequireSelectedAudio(CPhonarcDoc& doc) {
    int start = 0, end = 0;
    if (SelectedAudio(doc, &start, &end)) return true;
    Tell(doc, kTextNeedSelection);
    return false;
}

// The frames to recognise: the whole recording, or the timeline's selection; false when the
// selection is asked for and there is none.
bool SetRange(const CPhonarcDoc& doc, bool whole_file, RecognitionParams* params) {
    params->startFrame = 0;
    params->frameCount = -1;
    if (whole_file) return true;
    int start = 0, end = 0;
    if (!SelectedAudio(doc, &start, &end)) return false;
    params->startFrame = start;
    params->frameCount = end - start;
    return true;
}

// The phone constraints the user chose; none leaves text-based alignment the language's own.
void SetConstraints(const CPhonarcDoc& doc, RecognitionParams* params) {
    if (!doc.settings().UsePhnConstraints) return;
    if (doc.settings().PhnConstraintsFile.empty()) {
        params->constraintsText = kBuiltInPhoneConstraints;
    } else {
        params->constraintsFile = doc.settings().PhnConstraintsFile;
    }
}

// The audio a run with these params aligns, in ms of the recording.
void AlignedRangeMs(const CPhonarcDoc& doc, const RecognitionParams& params, int* start, int* end) {
    const int total = static_cast<int>(doc.audio()->GetFrameCount());
    const int last = params.frameCount < 0 ? total : std::min(total, params.startFrame + params.frameCount);
    *start = static_cast<int>(doc.audio()->FramesToMs(params.startFrame));
    *end = static_cast<int>(doc.audio()->FramesToMs(last));
}

// Smallest start and largest end of the markers a run made.
void TrackExtent(const app_sync_results& track, int* first, int* last) {
    *first = INT_MAX;
    *last = -1;
    const auto take = [&](const auto& list) {
        for (const auto& m : list) {
            *first = std::min(*first, m.start);
            *last = std::max(*last, m.end);
        }
    };
    take(track.phonemes);
    take(track.words);
    take(track.punctuation);
    take(track.xml_events);
}

bool EmptyTrack(const app_sync_results& t) {
    return t.phonemes.empty() && t.words.empty() && t.punctuation.empty() && t.xml_events.empty();
}

// Where the user reads what the run went on without.
void LogNotes(const RecognitionResult& result) {
    COutputLog* log = GetOutputLog();
    if (!log) return;
    for (const std::string& note : result.notes) {
        const std::string line = note + "\n";
        for (size_t at = 0; at < line.size(); at += kOutputLogMaxText)
            log->AddText(line.substr(at, kOutputLogMaxText).c_str());
    }
}

// What every command asks of the run: the document applies a finished track only (a failed run
// changes nothing), made with the document's articulator, and a constraints file that does not
// load is logged and gone without. The articulator is the document's, copied for the run, so keys
// are made on the run's thread with the document's rules; its state comes back to the document
// when the result is applied.
void SetDocumentRun(const articulator_guard& articulator, RecognitionParams* params) {
    params->articulate = articulator != nullptr;
    params->articulator = articulator.get();
    params->constraintsFileMayFail = true;
    params->resultsOnFailure = false;
    params->records = false;
}

// The model made from its image; false (the user told why) when the image is no model.
bool MakeAcousticModel(CPhonarcDoc& doc, const void* data, int size, CAccousticHMM** out) {
    char error_text[kAccErrorTextSize] = {};
    CAccousticHMM* made = nullptr;
    const int code = CreateAccHMM(data, size, error_text, &made);
    engine_guard<CAccousticHMM, DestroyAccHMM> model(made);
    if (code != 0) {
        Tell(doc, error_text);
        return false;
    }
    *out = model.release();
    return true;
}

void ShowEngineError(CPhonarcDoc& doc, int code) {
    if (code != 0 && code != kErrCancelled) Tell(doc, GetErrorMessage(code));
}

// The run's markers of [s, e) make way for the track's own there, so that merging the run's track
// leaves that stretch as the user had it: phonemes cut at its edges, and the other markers that
// start inside it and end by its end.
void KeepAsItWas(app_sync_results* fresh, const app_sync_results& old, int s, int e) {
    const auto replace = [s, e](auto& list, const auto& old_list, const auto& take) {
        using marker = typename std::decay_t<decltype(list)>::value_type;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const marker& m) { return m.start >= s && m.start < e; }),
                   list.end());
        std::vector<marker> kept;
        for (const marker& m : old_list) {
            if (std::optional<marker> k = take(m)) kept.push_back(*k);
        }
        list.insert_sorted(kept);
    };
    const auto inside = [s, e](const auto& m) -> std::optional<std::decay_t<decltype(m)>> {
        if (m.start >= s && m.start < e && m.end <= e) return m;
        return std::nullopt;
    };
    replace(fresh->phonemes, old.phonemes, [s, e](const phn_marker& m) -> std::optional<phn_marker> {
        if (m.end <= s || m.start >= e) return std::nullopt;
        phn_marker cut = m;
        if (cut.start < s) cut.set_start(s);
        if (cut.end > e) cut.set_end(e);
        return cut;
    });
    replace(fresh->words, old.words, inside);
    replace(fresh->punctuation, old.punctuation, inside);
    replace(fresh->xml_events, old.xml_events, inside);
    replace(fresh->articulation, old.articulation, [s, e](const art_marker& m) -> std::optional<art_marker> {
        if (m.start >= s && m.start < e) return m;
        return std::nullopt;
    });
}

// A piece's text for a message: on one line, cut short where it is long.
std::string PieceText(const std::string& script, const RecognitionPiece& piece) {
    constexpr size_t kShown = 40;
    std::string text = script.substr(std::min(script.size(), static_cast<size_t>(std::max(0, piece.textOffset))),
                                     static_cast<size_t>(std::max(0, piece.textLength)));
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    }
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() <= kShown) return text;
    size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    return text.substr(0, cut) + "...";
}

// Which piece of the script, by its cue tags and its text.
std::string DescribePiece(const std::string& script, const RecognitionPiece& piece) {
    std::string where;
    if (piece.openCueMs >= 0 && piece.closeCueMs >= 0) {
        where = "the text between the cue tags at " + std::to_string(piece.openCueMs) + " ms and " +
                std::to_string(piece.closeCueMs) + " ms";
    } else if (piece.openCueMs >= 0) {
        where = "the text after the cue tag at " + std::to_string(piece.openCueMs) + " ms";
    } else if (piece.closeCueMs >= 0) {
        where = "the text before the cue tag at " + std::to_string(piece.closeCueMs) + " ms";
    } else {
        where = "the whole script";
    }
    const std::string text = PieceText(script, piece);
    return where + (text.empty() ? " (no words)" : " (\"" + text + "\")");
}

// A run over a script cut into pieces by its cue tags in which some pieces were aligned and others
// not: the track to apply, with the failed pieces as the document has them, and the message
// naming them. False when no piece was aligned, or the run failed other than in its pieces.
bool TakeAlignedPieces(CPhonarcDoc& doc, const std::string& script, const RecognitionResult& result,
                       app_sync_results* track, app_sync_results* placed, std::string* message) {
    std::vector<size_t> failed;
    for (size_t i = 0; i < result.pieces.size(); ++i) {
        if (result.pieces[i].code != 0) failed.push_back(i);
    }
    if (failed.empty() || failed.size() == result.pieces.size()) return false;
    if (result.pieces[failed.back()].code != result.code) return false;
    *track = result.track;
    *placed = result.track;
    const app_sync_results& old = doc.track(doc.GetRecognitionTrack());
    std::string named;
    for (size_t i : failed) {
        const RecognitionPiece& piece = result.pieces[i];
        const int end = i + 1 < result.pieces.size() ? result.pieces[i + 1].startMs : INT_MAX;
        KeepAsItWas(track, old, piece.startMs, end);
        KeepAsItWas(placed, app_sync_results(), piece.startMs, end);  // what the run placed there goes
        named += "\n" + DescribePiece(script, piece);
    }
    *message = std::string(failed.size() == 1 ? "This piece of the script could not be aligned:"
                                              : "These pieces of the script could not be aligned:") +
               named + "\n\n" + GetErrorMessage(result.code) + "\n\n" +
               (failed.size() == 1 ? "It keeps the markers it had; the rest of the script was aligned."
                                   : "They keep the markers they had; the rest of the script was aligned.");
    return true;
}

}  // namespace

// Whether the character starting at byte i of UTF-8 text belongs to a word: letters and digits,
// not the blanks, quotes, dashes and other punctuation, wider than a byte too (a no-break space,
// guillemets, curly quotes, an ellipsis), that text pasted from a word processor brings.
static bool StartsWordCharacter(const std::string& text, size_t i, size_t* length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + n > text.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) n = 1;  // a broken sequence: its lead byte alone
    uint32_t cp = n == 1 ? lead : lead & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (byte(i + k) & 0x3F);
    *length = n;
    if (cp < 0x80) return std::isalnum(static_cast<int>(cp)) != 0;
    if (cp <= 0xBF) return false;                                    // no-break space, ¡ « » ¿ and signs
    if (cp == 0xD7 || cp == 0xF7) return false;                      // × ÷
    if ((cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x3000 && cp <= 0x303F)) return false;  // spaces, punctuation
    return true;
}

// The script's text right outside the piece [start, end): the markup tags, punctuation and white
// space before it and after it, up to the nearest word. Their events lie on the piece's edges.
void ScriptBesidePiece(const std::string& script, int32_t start, int32_t end, std::string* before,
                       std::string* after) {
    const size_t at_start = static_cast<size_t>(std::clamp<int32_t>(start, 0, static_cast<int32_t>(script.size())));
    size_t from = at_start;
    while (from > 0) {
        if (script[from - 1] == '>') {
            // A whole tag is stepped over; a stray '>' is punctuation.
            const size_t open = script.rfind('<', from - 1);
            if (open != std::string::npos && script.find('>', open) == from - 1) {
                from = open;
                continue;
            }
        }
        size_t lead = from - 1, length = 0;
        while (lead > 0 && (static_cast<unsigned char>(script[lead]) & 0xC0) == 0x80) --lead;
        if (StartsWordCharacter(script, lead, &length) || lead + length != from) break;
        from = lead;
    }
    *before = script.substr(from, at_start - from);
    const size_t at_end = static_cast<size_t>(std::clamp<int32_t>(end, 0, static_cast<int32_t>(script.size())));
    size_t to = at_end;
    while (to < script.size()) {
        if (script[to] == '<') {
            // A whole tag is stepped over; a stray '<' is punctuation.
            const size_t close = script.find('>', to);
            if (close != std::string::npos && script.find('<', to + 1) > close) {
                to = close + 1;
                continue;
            }
        }
        size_t length = 0;
        if (StartsWordCharacter(script, to, &length)) break;
        to += length;
    }
    *after = script.substr(at_end, to - at_end);
}

// ---- the model ----

bool CreateAcousticModel(CPhonarcDoc& doc, CAccousticHMM** out) {
    *out = nullptr;
    if (doc.settings().model_uri != doc.settings().external_model) {
        int size = 0;
        const void* data = LoadResourceData(nullptr, kBuiltInResourceType, doc.settings().model_uri.c_str(), &size, false);
        if (!data) {
            doc.settings().UseModelForThisDocument(kGenericModelResource);
            data = LoadResourceData(nullptr, kBuiltInResourceType, kGenericModelResource, &size, false);
            if (!data) {
                Tell(doc, kTextNoModelResource);
                return false;
            }
        }
        return MakeAcousticModel(doc, data, size, out);
    }
    std::string bytes, why;
    // A pipe is refused, not waited on: the window would hang until something wrote to it.
    const int code = ReadModelFile(doc.settings().model_uri, kModelFileLimit, &bytes, &why);
    if (code == kErrFileNotFound) {
        Tell(doc, Format(kTextModelFileMissing, doc.settings().external_model));
        return false;
    }
    if (code != 0) {
        Tell(doc, Format(kTextModelFileUnreadable, doc.settings().external_model) + why + ".");
        return false;
    }
    return MakeAcousticModel(doc, bytes.data(), static_cast<int>(bytes.size()), out);
}

// ---- text-based alignment ----

int OnAlignTextWithAudio(CPhonarcDoc& doc, const recognition_context& context) {
    script_alignment_source* script = context.script;
    const alignment_mode mode = script ? script->AlignmentMode() : alignment_mode::all;
    std::string text;
    bool whole_file = true;
    int32_t start = 0, end = 0;
    if (!script) {
        text = doc.results_file().script_text;
    } else if (mode == alignment_mode::all) {
        text = script->ScriptText();
    } else {
        if (mode == alignment_mode::cue_segment) script->HilightCutMarker();
        const std::string all = script->ScriptText();
        script->ScriptSelection(&start, &end);
        if (start > end) std::swap(start, end);
        start = std::clamp<int32_t>(start, 0, static_cast<int32_t>(all.size()));
        end = std::clamp<int32_t>(end, 0, static_cast<int32_t>(all.size()));
        text = all.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        whole_file = false;
    }
    if (text.empty()) {
        Tell(doc, kTextEnterScript);
        if (script) script->FocusScript();
        return -1;
    }
    if (!whole_file && !RequireSelectedAudio(doc)) return -1;
    // The speedy model is not good enough to align with; this document takes the mixed one.
    if (doc.settings().model_uri == kFastModelResource) doc.settings().UseModelForThisDocument(kGenericModelResource);

    CAccousticHMM* made = nullptr;
    if (!CreateAcousticModel(doc, &made)) return -1;
    const engine_guard<CAccousticHMM, DestroyAccHMM> model(made);
    const int code = RunTextBasedRecognition(doc, context, text, model.get(), whole_file, 2000,
                                             mode == alignment_mode::selection && script, start, end);
    if (code == 0 && mode == alignment_mode::selection && script) script->HilightCutMarker();
    return code;
}

int RunTextBasedRecognition(CPhonarcDoc& doc, const recognition_context& context, const std::string& text,
                            CAccousticHMM* model, bool whole_file, int beam, bool cue_tags, int32_t script_start,
                            int32_t script_end) {
    if (!doc.audio()) return -1;
    RecognitionParams params;
    if (!SetRange(doc, whole_file, &params)) {
        Tell(doc, kTextNeedSelection);
        return -1;
    }
    engine_guard<CTranscriber, DestroyTranscriber> transcriber;
    if (context.languages) {
        CTranscriber* made = nullptr;
        const int code = context.languages->CreateLanguageTranscriber(&made);
        transcriber.reset(made);
        if (code != 0) {
            Tell(doc, context.languages->TranscriberFailureText(code));
            return code;
        }
    }
    params.audio = doc.audio();
    params.model = model;
    SetConstraints(doc, &params);
    params.script = text;
    params.transcriber = transcriber.get();
    params.beam = beam;
    params.stateRuns = doc.settings().LipsyncwithEnergy;
    const articulator_guard articulator = doc.MakeRunArticulator();
    SetDocumentRun(articulator, &params);
    // The whole script is aligned piece by piece between its cue tags: the pieces that were
    // aligned are worth keeping when another was not, so the track comes back also then.
    if (whole_file) params.resultsOnFailure = true;
    RecognitionResult result;
    Run(context, kTextPerformingRecognition, params, &result);
    LogWarnings(result);
    LogNotes(result);
    if (result.code == kErrCancelled) return result.code;

    // Only what was aligned is applied: the fallback of a failed run or piece (words piled up at
    // its end) would replace a good alignment the user keeps.
    std::string pieces_failed;
    std::optional<app_sync_results> placed;  // the run's own markers, when the track also keeps old ones
    if (result.code != 0 && whole_file) {
        app_sync_results aligned, own;
        if (TakeAlignedPieces(doc, text, result, &aligned, &own, &pieces_failed) && !EmptyTrack(aligned)) {
            result.track = std::move(aligned);
            placed = std::move(own);
        } else {
            pieces_failed.clear();
        }
    }
    if ((result.code == 0 || !pieces_failed.empty()) && !EmptyTrack(result.track)) {
        // The script's markup right outside a piece, before the run's cue tags go in around it.
        std::string text_before, text_after;
        if (!whole_file && context.script)
            ScriptBesidePiece(context.script->ScriptText(), script_start, script_end, &text_before, &text_after);
        multi_action* group = nullptr;
        if (cue_tags && context.script) {
            // The markers lie on the recording's times already, so the tags take them as they
            // are. The closing tag goes in first: it leaves the opening position valid. A tag
            // already at an end of the piece, outside the selection or the last (first) thing
            // in it, takes the new time: a second tag beside it would leave an empty piece
            // between the two, and every run would add another.
            int a = 0, b = 0;
            TrackExtent(result.track, &a, &b);
            const std::string script = context.script->ScriptText();
            int32_t from = script_end, to = script_end;
            if (!FindCutTagBeside(script, script_start, script_end, true, &from, &to)) from = to = script_end;
            group = new multi_action(kTextTextBasedLipsync, &doc);
            group->Add(context.script->MakeCutTagAction(b, from, to).release());
            if (a > kStartTagMinMs) {
                // Only up to the closing tag: a selection of one tag has it at both ends.
                const int32_t before = std::min(script_end, from);
                if (!FindCutTagBeside(script, script_start, before, false, &from, &to)) from = to = script_start;
                group->Add(context.script->MakeCutTagAction(a, from, to).release());
            }
        }
        if (articulator) doc.TakeArticulatorState(*articulator);
        int aligned_start = 0, aligned_end = 0;
        AlignedRangeMs(doc, params, &aligned_start, &aligned_end);
        doc.ApplyRecognitionTrack(kTextTextBasedLipsync, result.track, false, aligned_start, aligned_end, group,
                                  placed ? &*placed : nullptr, text_before, text_after);
        if (doc.GetRecognitionTrack() == 2) doc.ShowSecondChannel();
        for (document_view* view : doc.views()) view->ShowWordsChannel();
    }
    if (!pieces_failed.empty()) {
        Tell(doc, pieces_failed);
    } else {
        ShowEngineError(doc, result.code);
    }
    return result.code;
}

// ---- textless recognition ----

int OnTextlessLipsync(CPhonarcDoc& doc, const recognition_context& context) {
    doc.settings().SyncLipsyncEntireFile();
    if (!doc.settings().LipsyncEntireFile && !RequireSelectedAudio(doc)) return -1;
    CAccousticHMM* made = nullptr;
    if (!CreateAcousticModel(doc, &made)) return -1;
    const engine_guard<CAccousticHMM, DestroyAccHMM> model(made);
    return RunTextlessRecognition(doc, context, model.get());
}

int RunTextlessRecognition(CPhonarcDoc& doc, const recognition_context& context, CAccousticHMM* model) {
    if (!doc.audio()) return -1;
    RecognitionParams params;
    doc.settings().SyncLipsyncEntireFile();
    if (!SetRange(doc, doc.settings().LipsyncEntireFile, &params)) {
        Tell(doc, kTextNeedSelection);
        return -1;
    }
    params.audio = doc.audio();
    params.model = model;
    if (doc.settings().UseTrigram) {
        if (!doc.settings().TrigramFile.empty()) {
            if (LoadTrigramFileIntoHMM(model, doc.settings().TrigramFile.c_str(), 0) != 0) {
                Tell(doc, kTextTrigramFailed);
                doc.settings().TurnOffLanguageModelForThisDocument();
            }
        } else {
            params.builtInTrigram = true;
        }
    }
    SetConstraints(doc, &params);
    params.stateRuns = doc.settings().LipsyncwithEnergy;
    const articulator_guard articulator = doc.MakeRunArticulator();
    SetDocumentRun(articulator, &params);
    RecognitionResult result;
    Run(context, kTextPerformingLipsync, params, &result);
    LogNotes(result);
    if (result.code == kErrCancelled) return result.code;
    if (result.code == 0 && !EmptyTrack(result.track)) {
        if (articulator) doc.TakeArticulatorState(*articulator);
        // Words, punctuation and events of the track stay: there is no text to replace them.
        int aligned_start = 0, aligned_end = 0;
        AlignedRangeMs(doc, params, &aligned_start, &aligned_end);
        doc.ApplyRecognitionTrack(kTextTextlessLipsync, result.track, true, aligned_start, aligned_end, nullptr);
        if (doc.GetRecognitionTrack() == 2) doc.ShowSecondChannel();
    }
    ShowEngineError(doc, result.code);
    return result.code;
}

std::vector<command_row<CPhonarcDoc>> RecognitionCommandRows(std::function<recognition_context()> make) {
    const auto align = [make](CPhonarcDoc& doc) { OnAlignTextWithAudio(doc, make()); };
    const unsigned needs = kNeedDocument | kNeedIdle;
    return {
        {cmd::AlignTextWithAudio, align, {}, needs},
        {cmd::LipsyncWithText, align, {}, needs},
        {cmd::TextlessLipsync, [make](CPhonarcDoc& doc) { OnTextlessLipsync(doc, make()); }, {}, needs},
    };
}
