// Undo framework: actions, per-owner histories and the modified notification.
#include "model/undo_manager.h"

#include <algorithm>

#include "model/window_messages.h"

namespace {
// The loader shared by every action and set by CAction::SetNameLoader. While it is null,
// constructors leave the name empty and the subclass sets it.
action_name_loader g_name_loader = nullptr;
}

// Only an owner that also derives from modified_flag_owner is updated; for any other owner the
// cast gives null and the notice is ignored. info->modified was computed by IsModified after the
// stacks changed.
void DefaultUndoNotify(undo_owner* owner, UndoNotifyInfo* info) {
    if (auto* document = dynamic_cast<modified_flag_owner*>(owner)) document->SetModifiedFlag(info->modified);
}

// ---- CAction ----

void CAction::SetNameLoader(action_name_loader loader) { g_name_loader = loader; }

// The name is looked up once, here. Installing a loader later does not rename actions that already
// exist.
CAction::CAction(undo_owner* owner, uint32_t name_id, bool record) : owner_(owner), record_(record), name_id_(name_id) {
    if (name_id != 0 && g_name_loader) name_ = g_name_loader(name_id);
}

// The base class applies no change; it only hands the action to the owner's history. With record
// false or a null owner, nothing is recorded and the caller keeps the action.
void CAction::Do() {
    if (record_ && owner_) owner_->GetUndoManager().Do(owner_, this);
}

// Undo and Redo only flip the flag that IsUndone reports; the subclass reverts or reapplies its
// own change.
void CAction::Undo() { undone_ = true; }

void CAction::Redo() { undone_ = false; }

void CAction::Seal() { sealed_ = true; }

bool CAction::IsUndone() const { return undone_; }

// ---- CActionManager ----

CActionManager::CActionManager(undo_owner* owner, CUndoManager* manager, int max_levels, undo_notify_callback callback)
    : owner_(owner), manager_(manager), callback_(callback), max_levels_(max_levels) {}

// Empties both stacks from the oldest end; popping each unique_ptr deletes its action.
CActionManager::~CActionManager() {
    DeleteOldest(undo_, static_cast<int>(undo_.size()));
    DeleteOldest(redo_, static_cast<int>(redo_.size()));
}

// Example: the undo stack holds 1 action and the redo stack held 2, with the save at position 3.
// Do clears the redo stack, so the total is 1 < 3 and the save becomes -1.
void CActionManager::forget_unreachable_save() {
    if (saved_position_ > static_cast<int>(undo_.size() + redo_.size())) saved_position_ = -1;
}

// The seal happens even when action is null, so Do(owner, nullptr) closes the current step without
// adding a new one.
void CActionManager::Do(CAction* action) {
    if (!undo_.empty() && !undo_.back()->IsSealed()) undo_.back()->Seal();
    if (action) {
        // The redo steps go; a saved state among them can no longer be reached.
        DeleteOldest(redo_, static_cast<int>(redo_.size()));
        forget_unreachable_save();
        // At the limit the oldest action goes: a save at depth 0 becomes unreachable, any deeper
        // one moves one step down.
        while (!undo_.empty() && static_cast<int>(undo_.size()) >= max_levels_) {
            DeleteOldest(undo_, 1);
            if (saved_position_ >= 0) --saved_position_;
        }
        undo_.emplace_back(action);
    }
    // The count is 1 whether or not an action was pushed.
    Notify(undo_message_do(), 1);
}

// An n larger than the stack stops at the bottom. An n of zero or less moves nothing, yet still
// notifies with that n. Each action is sealed before its Undo runs, and Redo does not unseal it.
void CActionManager::Undo(int n) {
    for (int i = 0; i < n && !undo_.empty(); ++i) {
        // The action is moved out before pop_back, so the deque does not delete it.
        std::unique_ptr<CAction> action = std::move(undo_.back());
        undo_.pop_back();
        if (!action->IsSealed()) action->Seal();
        action->Undo();
        redo_.push_back(std::move(action));
    }
    Notify(undo_message_undo(), n);
}

// An n of 0 or less gives true even on an empty stack.
bool CActionManager::CanUndo(int n) const { return n <= static_cast<int>(undo_.size()); }

void CActionManager::Redo(int n) {
    for (int i = 0; i < n && !redo_.empty(); ++i) {
        std::unique_ptr<CAction> action = std::move(redo_.back());
        redo_.pop_back();
        action->Redo();
        undo_.push_back(std::move(action));
    }
    Notify(undo_message_redo(), n);
}

bool CActionManager::CanRedo(int n) const { return n <= static_cast<int>(redo_.size()); }

// New actions go to the back, so the front is the oldest. Each pop_front deletes its action
// through the unique_ptr. An n beyond the size stops once the stack is empty.
void CActionManager::DeleteOldest(stack& s, int n) {
    for (int i = 0; i < n && !s.empty(); ++i) s.pop_front();
}

// Without a callback there is no notice at all.
void CActionManager::Notify(uint32_t message, int n) {
    if (!callback_) return;
    UndoNotifyInfo info{manager_, message, n, IsModified()};
    callback_(owner_, &info);
}

// After this, IsModified is false exactly while the undo stack has this size. Example: with 3
// actions the save is at 3; Undo(1) makes it 2, so modified; Redo(1) brings it back to 3, so not
// modified.
void CActionManager::MarkSaved() {
    if (!undo_.empty() && !undo_.back()->IsSealed()) undo_.back()->Seal();
    saved_position_ = static_cast<int>(undo_.size());
}

// The callback is replaced even when it is null, which stops all notices. Example: undo holds d c
// b a, redo holds e, and the new limit is 2. The surplus is 2, so a and b go, and a save at 0
// becomes -1. With a save at 3 of 3 and limit 2, the save moves to 2, which is still the top.
void CActionManager::Reconfigure(int max_levels, undo_notify_callback callback) {
    callback_ = callback;
    int surplus = static_cast<int>(undo_.size()) - max_levels;
    if (surplus > 0) {
        DeleteOldest(undo_, surplus);
        // States below the new bottom can no longer be reached; the others move down.
        if (saved_position_ >= 0) saved_position_ = saved_position_ < surplus ? -1 : saved_position_ - surplus;
    }
    surplus = static_cast<int>(redo_.size()) - max_levels;
    if (surplus > 0) DeleteOldest(redo_, surplus);
    forget_unreachable_save();
    max_levels_ = max_levels;
}

// ---- CUndoManager ----

CUndoManager::~CUndoManager() = default;

// Linear search that returns the first match. Register keeps at most one history per owner.
CActionManager* CUndoManager::Find(undo_owner* owner) const {
    for (const auto& m : managers_)
        if (m->owner() == owner) return m.get();
    return nullptr;
}

// Clearing here deletes every action that Do took over for unregistered owners. A repeated
// registration keeps the owner's history and only reconfigures it.
void CUndoManager::Register(undo_owner* owner, int max_levels, undo_notify_callback callback) {
    unrecorded_.clear();
    if (CActionManager* m = Find(owner)) {
        m->Reconfigure(max_levels, callback);
        return;
    }
    managers_.push_back(std::make_unique<CActionManager>(owner, this, max_levels, callback));
}

// Erasing the unique_ptr destroys the history, and its destructor deletes every action on both of
// its stacks. After this, Do for the owner goes to unrecorded_.
void CUndoManager::Unregister(undo_owner* owner) {
    unrecorded_.clear();
    auto it = std::find_if(managers_.begin(), managers_.end(),
                           [owner](const std::unique_ptr<CActionManager>& m) { return m->owner() == owner; });
    if (it != managers_.end()) managers_.erase(it);
}

// With a history, ownership of the action passes to it. Without one, a non-null action goes to
// unrecorded_. A null action for an unregistered owner is ignored, with no notice.
void CUndoManager::Do(undo_owner* owner, CAction* action) {
    if (CActionManager* m = Find(owner)) {
        m->Do(action);
    } else if (action) {
        unrecorded_.emplace_back(action);
    }
}

void CUndoManager::Undo(undo_owner* owner, int n) {
    if (CActionManager* m = Find(owner)) m->Undo(n);
}

bool CUndoManager::CanUndo(undo_owner* owner, int n) const {
    CActionManager* m = Find(owner);
    return m && m->CanUndo(n);
}

void CUndoManager::Redo(undo_owner* owner, int n) {
    if (CActionManager* m = Find(owner)) m->Redo(n);
}

bool CUndoManager::CanRedo(undo_owner* owner, int n) const {
    CActionManager* m = Find(owner);
    return m && m->CanRedo(n);
}

// Depth counts from the back of the deque, the newest end. Example: undo holds [a, b, c]; depth 0
// reads index 2, giving c, and depth 3 gives an empty name.
std::string CUndoManager::GetActionName(undo_owner* owner, bool redo, uint32_t depth) const {
    CActionManager* m = Find(owner);
    if (!m) return {};
    const CActionManager::stack& s = redo ? m->redo_stack() : m->undo_stack();
    if (depth >= s.size()) return {};
    return s[s.size() - 1 - depth]->GetName();
}

void CUndoManager::MarkSaved(undo_owner* owner) {
    if (CActionManager* m = Find(owner)) m->MarkSaved();
}

void CUndoManager::MarkUnsaved(undo_owner* owner) {
    if (CActionManager* m = Find(owner)) m->MarkUnsaved();
}
