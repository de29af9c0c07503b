// The document frame's script editor behind the recognition commands' interface.
#include "app/ui/frame_script_source.h"

#include "app/core/transcription_view.h"
#include "app/ui/document_frame.h"

// The frame's mode is cast straight across, so its values must match alignment_mode's one for one.
alignment_mode CFrameScriptSource::AlignmentMode() const {
    return static_cast<alignment_mode>(frame_->GetAlignmentMode());
}

std::string CFrameScriptSource::ScriptText() const { return frame_->ScriptView().control().GetText(); }

// Both outputs come from the script view's selection; every method here dereferences frame_, which
// starts null, so SetFrame must be called first.
void CFrameScriptSource::ScriptSelection(int32_t* start, int32_t* end) const {
    frame_->ScriptView().GetSel(start, end);
}

void CFrameScriptSource::HilightCutMarker() { frame_->ScriptView().HilightCutMarker(); }

// The caller takes ownership of the returned action.
std::unique_ptr<CAction> CFrameScriptSource::MakeCutTagAction(int32_t ms, int32_t start, int32_t end) {
    return frame_->ScriptView().MakeCutTagAction(ms, start, end);
}

void CFrameScriptSource::FocusScript() { frame_->ScriptView().control().SetFocus(); }
