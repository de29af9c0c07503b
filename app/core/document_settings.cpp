// A document's recognition and articulator settings and their commands; see document_settings.h.
#include "app/core/document_settings.h"

#include <optional>

#include "app/core/command_ids.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "engine/api/error_messages.h"
#include "engine/articulation/articulator_rules.h"
#include "engine/articulation/phoneme_mixture_articulator.h"
#include "engine/util/file_utils.h"

namespace {

// Every key these settings read or write lives in this one profile section, so the constructor's
// reads and all the writes below meet.
constexpr const char* kSection = "UI";
// 16 shifted left by 20 is 16,777,216 bytes, the limit LoadArticulation passes to ReadRegularFile
// for a rules file.
constexpr size_t kMaxArticulationRulesBytes = size_t{16} << 20;

}  // namespace

// Each default matches the header's initializer, so a profile without a key gives the same
// settings as a fresh object. Flags are stored as ints and any non-zero value reads as true.
document_settings::document_settings(const document_host& host) : host_(host) {
    IProfileStore& p = *host_.profile;
    LipsyncwithEnergy = p.GetInt(kSection, "LipsyncwithEnergy", 0) != 0;
    UseTrigram = p.GetInt(kSection, "UseTrigram", 1) != 0;
    TrigramFile = p.GetString(kSection, "TrigramFile", "");
    LipsyncEntireFile = p.GetInt(kSection, "LipsyncEntireFile", 1) != 0;
    UsePhnConstraints = p.GetInt(kSection, "UsePhnConstraints", 0) != 0;
    PhnConstraintsFile = p.GetString(kSection, "PhnConstraintsFile", "");
    // Bit 0 is the smoothing flag that OnToggleSmoothing flips and UpdateSmoothing reports. Any
    // other bits are kept as read.
    ArtFlags = static_cast<uint32_t>(p.GetInt(kSection, "ArtFlags", 0));
    model_uri = p.GetString(kSection, "model_uri", "GENERIC_HMM");
    external_model = p.GetString(kSection, "external_model", "");
    current_articulator = p.GetString(kSection, "current_articulator", "");
    external_art = p.GetString(kSection, "external_art", "");
    // The range list is set only when both callbacks exist and it reports an entry. A negative
    // answer leaves it alone. Entry 0 is the entire file and 1 the selection, the same mapping
    // StoredRangeChoice uses.
    if (host_.range_selection && host_.select_range && host_.range_selection() >= 0) {
        host_.select_range(LipsyncEntireFile ? 0 : 1);
    }
}

// A null articulator is allowed: the smoothing toggle then only writes the profile, and
// LoadArticulation returns at once.
void document_settings::BindArticulator(CPhonemeMixtureArticulator* articulator,
                                        std::function<void(const std::string&)> log) {
    articulator_ = articulator;
    log_ = std::move(log);
}

void document_settings::WriteProfileFlag(const char* key, bool value) {
    // Written as 1 or 0, which the constructor's `!= 0` reads back as the same bool.
    host_.profile->WriteInt(kSection, key, value ? 1 : 0);
}

void document_settings::WriteProfileString(const char* key, const std::string& value) {
    host_.profile->WriteString(kSection, key, value);
}

// UpdateBuiltInModel compares model_uri with each row's resource, so only the row naming this
// resource shows as checked.
void document_settings::OnChooseBuiltInModel(const std::string& resource) {
    model_uri = resource;
    WriteProfileString("model_uri", model_uri);
}

void document_settings::OnModelExternal() {
    // With no external file chosen yet nothing changes. UpdateModelExternal disables the command
    // in that case.
    if (external_model.empty()) return;
    model_uri = external_model;
    WriteProfileString("model_uri", model_uri);
}

CommandState document_settings::UpdateModelExternal() const {
    // No file gives a disabled, unchecked row with the placeholder text. Otherwise the row is
    // enabled, checked while the external file is the current model, and shows its path.
    if (external_model.empty()) return {false, false, kTextNoExternalFile};
    return {true, model_uri == external_model, external_model};
}

// Returns false when the user cancels or picks something that is not an ordinary file. In both
// cases *path and the profile stay as they were. Callers return on false, so their follow-up step
// happens only after a usable choice.
bool document_settings::ChooseFileInto(const char* filter, std::string* path, const char* key) {
    FileDialogRequest request;
    request.filter = filter;
    request.open = true;
    request.initialPath = *path;
    const std::optional<std::string> chosen = host_.prompts->ChooseFile(request);
    if (!chosen) return false;
    // A pipe, device or folder is refused now rather than at the next run: a reader would wait on
    // a pipe for good, and the run would be the first to say the choice was no file.
    if (const std::string odd = NotOrdinaryFileText(*chosen); !odd.empty()) {
        host_.prompts->MessageBox(
            "Sorry, " + *chosen + " " + odd + ": it cannot be used.\n\nThe setting was left as it was.",
            PromptButtons::Ok);
        return false;
    }
    *path = *chosen;
    WriteProfileString(key, *path);
    return true;
}

void document_settings::OnChooseModelFile() {
    // A new model file also becomes the current model, so both external_model and model_uri are
    // written.
    if (!ChooseFileInto("Model Files (*.hmm)|*.hmm||", &external_model, "external_model")) return;
    model_uri = external_model;
    WriteProfileString("model_uri", model_uri);
}

void document_settings::OnSelectLanguageModelFile() {
    if (!ChooseFileInto("Language Model Files (*.trig)|*.trig||", &TrigramFile, "TrigramFile")) return;
    // Choosing a language model file also switches the language model on and stores that.
    UseTrigram = true;
    WriteProfileFlag("UseTrigram", UseTrigram);
}

void document_settings::OnSelectConstraintsFile() {
    if (!ChooseFileInto("Phoneme Constraints Rule Files (*.txt)|*.txt||", &PhnConstraintsFile, "PhnConstraintsFile"))
        return;
    UsePhnConstraints = true;
    WriteProfileFlag("UsePhnConstraints", UsePhnConstraints);
}

void document_settings::OnToggleEnergy() {
    LipsyncwithEnergy = !LipsyncwithEnergy;
    WriteProfileFlag("LipsyncwithEnergy", LipsyncwithEnergy);
}

void document_settings::OnToggleLanguageModel() {
    UseTrigram = !UseTrigram;
    WriteProfileFlag("UseTrigram", UseTrigram);
}

void document_settings::OnToggleEntireFile() {
    LipsyncEntireFile = !LipsyncEntireFile;
    // Uses the same guard as the constructor, so a missing list or a list with no entry leaves
    // only the flag changed.
    if (host_.select_range && host_.range_selection && host_.range_selection() >= 0) {
        host_.select_range(LipsyncEntireFile ? 0 : 1);
    }
    WriteProfileFlag("LipsyncEntireFile", LipsyncEntireFile);
}

CommandState document_settings::UpdateEntireFile() {
    // Taken the way a recognition run takes it: a flag that followed the list without being
    // stored would leave the next run nothing to store.
    SyncLipsyncEntireFile();
    return {true, LipsyncEntireFile, {}};
}

// Writes only on a real change. Example: the flag is true and the list shows 1, so entire is
// false, and 0 is written under LipsyncEntireFile. With no list, or a negative selection, the flag
// is left untouched.
void document_settings::SyncLipsyncEntireFile() {
    if (!host_.range_selection) return;
    const int selection = host_.range_selection();
    if (selection < 0) return;
    const bool entire = selection == 0;
    if (entire == LipsyncEntireFile) return;
    LipsyncEntireFile = entire;
    WriteProfileFlag("LipsyncEntireFile", LipsyncEntireFile);
}

void document_settings::StoreRangeChoice(IProfileStore& profile, int selection) {
    // A negative selection writes nothing, so the choice stored before stays.
    if (selection >= 0) profile.WriteInt(kSection, "LipsyncEntireFile", selection == 0 ? 1 : 0);
}

int document_settings::StoredRangeChoice(IProfileStore& profile) {
    // Stored 1, or a missing key (default 1), gives entry 0, the entire file. Stored 0 gives entry
    // 1, the selection.
    return profile.GetInt(kSection, "LipsyncEntireFile", 1) != 0 ? 0 : 1;
}

void document_settings::OnToggleSecondChannel() {
    // Never written to the profile. The callback is optional and runs after the flip.
    second_channel = !second_channel;
    if (second_channel_changed) second_channel_changed();
}

void document_settings::OnTogglePhnConstraints() {
    UsePhnConstraints = !UsePhnConstraints;
    WriteProfileFlag("UsePhnConstraints", UsePhnConstraints);
}

void document_settings::OnToggleSmoothing() {
    // Flips only bit 0 and keeps the others. For example, flags 0b10 become 0b11. The articulator
    // hears of it at once if bound, and the profile is always written.
    ArtFlags ^= 1u;
    if (articulator_) articulator_->SetFlags(ArtFlags);
    host_.profile->WriteInt(kSection, "ArtFlags", static_cast<int>(ArtFlags));
}

// Does nothing without an articulator. An empty current_articulator loads no file and keeps the
// rules already loaded. A read failure reports ReadRegularFile's reason; a non-zero load code
// reports the path with its text. Errors reach the log only when a log function was bound.
void document_settings::LoadArticulation() {
    if (!articulator_) return;
    if (!current_articulator.empty()) {
        std::string rules, why;
        std::string error;
        if (ReadRegularFile(current_articulator, kMaxArticulationRulesBytes, &rules, &why)) {
            const int code = articulator_->LoadArticulatorRules(rules.c_str(), static_cast<int>(rules.size()));
            // The engine's text for 12 speaks of WAV files; here it is the rules that do not read.
            const std::string what =
                code == kErrBadData ? "a rule in it does not read as an articulator rule" : GetErrorMessage(code);
            // Code 0 means the rules loaded, so only a non-zero code builds a message, even though
            // `what` is computed either way.
            if (code != 0) error = "Error: " + current_articulator + ": " + what + "\n";
        } else {
            error = "Error: " + why + "\n";
        }
        if (!error.empty() && log_) log_(error);
    }
    // Flags and level are applied whether or not the rules loaded, so a failed load still leaves
    // the articulator set up.
    articulator_->SetFlags(ArtFlags);
    articulator_->SetLevel(4);
}

// The name is cleared and stored first. The built-in rules are then loaded directly, and
// LoadArticulation with the empty name only reapplies the flags and level.
void document_settings::OnArticulatorDefault() {
    current_articulator.clear();
    WriteProfileString("current_articulator", current_articulator);
    // An empty name loads nothing: without this the rules of the file chosen before would stay.
    if (articulator_) articulator_->LoadArticulatorRules(kBuiltInArticulatorRules, kBuiltInArticulatorRulesLength);
    LoadArticulation();
}

void document_settings::OnArticulatorExternal() {
    // As with the external model: with no external rules file the command changes nothing and is
    // shown disabled.
    if (external_art.empty()) return;
    current_articulator = external_art;
    WriteProfileString("current_articulator", current_articulator);
    LoadArticulation();
}

void document_settings::OnArticulatorChoose() {
    // The new file becomes the current rules and is loaded at once. A load error is logged but
    // does not undo the choice.
    if (!ChooseFileInto("Articulation Files (*.txt)|*.txt||", &external_art, "external_art")) return;
    current_articulator = external_art;
    WriteProfileString("current_articulator", current_articulator);
    LoadArticulation();
}

CommandState document_settings::UpdateArticulatorExternal() const {
    // Enabled only once an external rules file has been chosen. It is checked while that file is
    // the current articulator.
    if (external_art.empty()) return {false, false, kTextNoExternalFile};
    return {true, current_articulator == external_art, external_art};
}

// ---- the rows ----

namespace {

// A row whose run is a member and whose state is a const member of the settings.
command_row<document_settings> Row(int id, void (document_settings::*run)(),
                                   CommandState (document_settings::*state)() const = nullptr,
                                   unsigned needs = kNeedDocument) {
    // The lambdas capture the member pointers by value. The state is set only when one is given,
    // so rows without it keep an empty state. Needs defaults to a document only.
    command_row<document_settings> row{id, [run](document_settings& s) { (s.*run)(); }, {}, needs};
    if (state) row.state = [state](document_settings& s) { return (s.*state)(); };
    return row;
}

std::vector<command_row<document_settings>> MakeRows() {
    using S = document_settings;
    // Toggles need only a document. Rows that change the model or choose files also need no
    // recognition running.
    std::vector<command_row<S>> rows = {
        Row(cmd::SubPhonemeEnergies, &S::OnToggleEnergy, &S::UpdateEnergy),
        Row(cmd::UseLanguageModel, &S::OnToggleLanguageModel, &S::UpdateLanguageModel),
        // Follows the range list, which may have changed since: not a const state.
        {cmd::LipsyncEntireFile, [](S& s) { s.OnToggleEntireFile(); }, [](S& s) { return s.UpdateEntireFile(); },
         kNeedDocument},
        Row(cmd::SecondChannel, &S::OnToggleSecondChannel, &S::UpdateSecondChannel),
        Row(cmd::UsePhnConstraints, &S::OnTogglePhnConstraints, &S::UpdatePhnConstraints),
        Row(cmd::Smoothing, &S::OnToggleSmoothing, &S::UpdateSmoothing),
        Row(cmd::ArticulatorDefault, &S::OnArticulatorDefault, &S::UpdateArticulatorDefault),
        Row(cmd::ArticulatorExternal, &S::OnArticulatorExternal, &S::UpdateArticulatorExternal),
        Row(cmd::ArticulatorChoose, &S::OnArticulatorChoose),
        // What a running recognition reads stays put until it ends.
        Row(cmd::ModelExternal, &S::OnModelExternal, &S::UpdateModelExternal, kNeedDocument | kNeedIdle),
        Row(cmd::ChooseModel, &S::OnChooseModelFile, nullptr, kNeedDocument | kNeedIdle),
        Row(cmd::SelectLanguageModelFile, &S::OnSelectLanguageModelFile, nullptr, kNeedDocument | kNeedIdle),
        Row(cmd::SelectConstraintsFile, &S::OnSelectConstraintsFile, nullptr, kNeedDocument | kNeedIdle),
    };
    // One row per built-in model is appended after the fixed rows, in kBuiltInModels order. Each
    // lambda holds its own copy of the resource name.
    for (const built_in_model& model : kBuiltInModels) {
        const std::string resource = model.resource;
        rows.push_back({model.id, [resource](S& s) { s.OnChooseBuiltInModel(resource); },
                        [resource](S& s) { return s.UpdateBuiltInModel(resource); }, kNeedDocument | kNeedIdle});
    }
    return rows;
}

}  // namespace

const std::vector<command_row<document_settings>>& DocumentSettingsRows() {
    // Built once on the first call; a function-local static is initialized once even with
    // concurrent callers. Every call returns the same vector.
    static const std::vector<command_row<document_settings>> rows = MakeRows();
    return rows;
}
