// The main frame.
#include "app/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <sstream>

#include "app/core/command_router.h"
#include "app/core/command_rows.h"
#include "app/core/command_table.h"
#include "app/ui/app_icons.h"
#include "app/ui/command_menus.h"
#include "app/core/profile_store.h"
#include "app/core/string_table.h"
#include "app/core/command_ids.h"
#include "app/ui/output_bar.h"
#include "app/ui/sizing_control_bar.h"

namespace {
// Passed to both saveState and restoreState; restoreState refuses a layout saved under another
// number, so raising it makes every stored layout fall back to the default arrangement.
constexpr int kLayoutVersion = 1;
constexpr const char* kLayoutKey = "Layout";
constexpr const char* kPlacementKey = "WindowPlacement";
constexpr const char* kBarsKey = "Bars";

// Reads the property Create sets on each toolbar; a bar without it gives 0.
int ToolBarId(const QToolBar* bar) { return bar->property("barId").toInt(); }

}  // namespace

// Only titles the window and takes the viseme handler role; no widget exists until Create runs, so
// the pointers stay null until then.
CMainFrame::CMainFrame(CCommandRouter& router, IProfileStore& profile) : router_(router), profile_(profile) {
    setWindowTitle(QString::fromUtf8(LoadProgramString(kIdsMainTitle)));
    setWindowIcon(ProgramIcon());
    setObjectName(QStringLiteral("MainFrame"));
    SetVisemeHandler(this);
}

CMainFrame::~CMainFrame() {
    // The window's own teardown moves the focus and may touch the clipboard: by then this is only a
    // QWidget, so nothing may call back into the frame.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    // mdi_ is still null when Create never ran.
    if (mdi_) disconnect(mdi_, nullptr, this, nullptr);
    // Shapes the players still have on their way find no handler.
    if (GetVisemeHandler() == this) SetVisemeHandler(nullptr);
}

// One QAction per table entry, kept by command id; menus, toolbars and pop-ups all reuse these, so
// enabling or checking one action shows everywhere it appears.
void CMainFrame::MakeActions() {
    for (const CommandInfo& info : CommandTable()) {
        QAction* action = MakeCommandAction(info, this);
        const int id = info.id;
        // The id is copied into the lambda because info is a reference into the loop. The states
        // are refreshed at once after running, not queued, so the command's own effect shows
        // before the next event.
        connect(action, &QAction::triggered, this, [this, id] {
            router_.Execute(id);
            UpdateCommands();
        });
        actions_[id] = action;
    }
    // Accelerators without a menu item or a button work through the window itself.
    for (int id : AcceleratorOnlyCommands()) addAction(Action(id));
}

// Ids absent from the command table give null, so callers must check before using the action.
QAction* CMainFrame::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::Create() {
    // Default 1: with no stored value, rewind is on and loop is off.
    playRewind_ = profile_.GetInt("UI", "Play_Rewind", 1) != 0;
    playLoop_ = profile_.GetInt("UI", "PlayLoop", 0) != 0;

    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);
    setAcceptDrops(true);

    outputBar_ = new COutputBar(this);

    // Actions first: menus and toolbars share them.
    MakeActions();
    // Each tree is assumed to exist; a missing one would leave tree null.
    for (const int barId : {toolbar_id::Standard, toolbar_id::Recognition, toolbar_id::Playback}) {
        const ToolBarTree* tree = FindToolBarTree(barId);
        auto* bar = new QToolBar(tr(tree->title), this);
        // saveState and restoreState match toolbars by object name, so each bar needs a distinct,
        // stable one, or a saved layout cannot be put back.
        bar->setObjectName(QStringLiteral("ToolBar-%1").arg(barId));
        bar->setProperty("barId", barId);
        bar->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, bar);
        for (int id : tree->items) {
            // An item id of 0 stands for a separator.
            if (id == 0) {
                bar->addSeparator();
            } else if (id == cmd::LipsyncRange) {
                rangeList_ = new QComboBox(bar);
                rangeList_->setObjectName(QStringLiteral("RecognitionRange"));
                rangeList_->addItems({tr("Lipsync All Audio"), tr("Lipsync Selection Only")});
                rangeList_->setMinimumWidth(135);
                rangeList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // "Lipsync Selection Only" whole
                rangeList_->setMaxVisibleItems(8);
                rangeList_->setCurrentIndex(0);
                // activated fires only on a user's choice, not on setCurrentIndex, which is why
                // SetLipsyncRangeSelection never raises LipsyncRangeChosen.
                connect(rangeList_, &QComboBox::activated, this, [this](int index) {
                    emit LipsyncRangeChosen(index);
                    RequestCommandUpdate();
                });
                bar->addWidget(rangeList_);
            } else if (QAction* action = Action(id)) {
                bar->addAction(action);
                // Without an icon of the theme or our own the button would be blank: it shows its text.
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
                // A null pixmap at toolbar size means neither the theme nor the program supplied
                // an icon.
                if (button && action->icon().pixmap(QSize(24, 24)).isNull())
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            }
        }
        if (barId == toolbar_id::Standard) mainBar_ = bar;
        if (barId == toolbar_id::Recognition) recognitionBar_ = bar;
        if (barId == toolbar_id::Playback) playbackBar_ = bar;
    }

    QStatusBar* status = statusBar();
    status->setObjectName(QStringLiteral("StatusBar"));
    // Minimum widths of the three permanent panes, in pixels, in pane order.
    const int widths[3] = {70, 70, 30};
    for (int i = 0; i < 3; ++i) {
        panes_[i] = new QLabel(status);
        panes_[i]->setObjectName(QStringLiteral("Pane%1").arg(114 + i));
        panes_[i]->setMinimumWidth(widths[i]);
        panes_[i]->setFrameShape(QFrame::Panel);
        panes_[i]->setFrameShadow(QFrame::Sunken);
        status->addPermanentWidget(panes_[i]);
    }
    status->showMessage(tr("Ready"));

    // Its contents, the head and the actor list, are put in by InstallVisemeBar.
    viewerBar_ = new CSizingControlBar(tr("View"), this, QSize(210, 120), bar_id::Viewer);
    viewerBar_->UseFocusCaption();
    viewerBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    outputBar_->setAllowedAreas(Qt::AllDockWidgetAreas);
    addDockWidget(Qt::BottomDockWidgetArea, outputBar_);
    addDockWidget(Qt::RightDockWidgetArea, viewerBar_);
    // Default 0: the output bar starts hidden until the user has shown it once.
    outputBar_->setVisible(profile_.GetInt("UI", "ShowOutputBar", 0) != 0);

    AddMenus();
    // Runs after the actions and menus exist, so the rows' handlers have something to update.
    InstallCommandRows(router_, CommandRows(), *this);

    // A layout is applied only when it names only bars this frame has. restoreState's result is
    // ignored: on a version mismatch the default docking simply stays.
    if (VerifyBarState("BarState")) {
        CSizingControlBar::LoadBarSizes(this, profile_, "BarState");
        std::string layout;
        profile_.GetBinary("BarState", kLayoutKey, &layout);
        restoreState(QByteArray(layout.data(), static_cast<qsizetype>(layout.size())), kLayoutVersion);
    }

    // States follow what changes them (the document, the selection, the clipboard, the focus)
    // and are read again before a menu shows; nothing polls.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::RequestCommandUpdate);
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::RequestCommandUpdate);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::RequestCommandUpdate);
    // Gives every action a correct state before the window is first shown.
    UpdateCommands();
    return true;
}

// shared makes menu items reuse the frame's actions instead of creating copies. made hooks each
// menu it receives so its states are refreshed just before it opens.
void CMainFrame::AddMenus() {
    const auto shared = [this](const MenuItem& item) { return Action(item.id); };
    const auto made = [this](QMenu* menu) { connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommands); };
    for (const MenuItem& top : FindMenuTree(menu_id::MainMenu)->items) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(top.text));
        menu->setObjectName(QStringLiteral("Menu-") + MenuTitle(top.text));
        made(menu);
        FillMenu(menu, top.items, shared, &lists_, made);
    }
    recentMenu_ = lists_[cmd::FileMru1];
    // The recent-file menu stays disabled until SetRecentFiles gives it at least one entry.
    recentMenu_->setEnabled(false);
    windowMenu_ = lists_[cmd::WindowFirstDocument];
    // The list is rebuilt each time the menu opens, so it always matches the current documents.
    connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::FillWindowList);
}

// The previous entries are deleted rather than hidden; deleting them also cuts their connections
// to the sub-windows.
void CMainFrame::FillWindowList() {
    for (QAction* a : windowActions_) {
        windowMenu_->removeAction(a);
        delete a;
    }
    windowActions_.clear();
    int n = 0;
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        // Numbers start at 1: the third window gives "&3 title" with data WindowFirstDocument + 2.
        QAction* a = windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setData(cmd::WindowFirstDocument + n - 1);
        a->setCheckable(true);
        a->setChecked(sub == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            // The sub-window may have closed after the menu was built; only a window still in the
            // area is activated.
            if (mdi_->subWindowList().contains(sub)) mdi_->setActiveSubWindow(sub);
        });
        windowActions_.push_back(a);
    }
}

void CMainFrame::TileSubWindows() {
    // QMdiArea's own tiling grows the main window until each document gets its minimum size,
    // which can push the status bar off the screen; here the documents share the area they have.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (!sub->isHidden() && !sub->isMinimized()) windows << sub;
    const int count = static_cast<int>(windows.size());
    if (count == 0) return;
    const QRect area = mdi_->viewport()->rect();
    int columns = 1;
    while (columns * columns < count) ++columns;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        // The last row's documents share its width when the grid is not full.
        const int in_row = row == rows - 1 ? count - columns * (rows - 1) : columns;
        const int column = i - row * columns;
        // Both edges come from the same integer formula, so one cell's right edge is the next
        // cell's left edge and no pixel column is lost or shared.
        const int x0 = area.left() + area.width() * column / in_row;
        const int x1 = area.left() + area.width() * (column + 1) / in_row;
        const int y0 = area.top() + area.height() * row / rows;
        const int y1 = area.top() + area.height() * (row + 1) / rows;
        QMdiSubWindow* sub = windows[i];
        // A maximised document would otherwise keep filling the whole area.
        if (sub->isMaximized()) sub->showNormal();
        sub->setGeometry(x0, y0, x1 - x0, y1 - y0);
    }
}

QMenu* CMainFrame::BuildPopup(int menuId, QWidget* parent) {
    // Refreshed first because the pop-up reads the same router states as the shared actions.
    UpdateCommands();
    PopupRouting routing;
    routing.state = [this](int id) { return router_.Update(id); };
    routing.run = [this](int id) {
        router_.Execute(id);
        UpdateCommands();
    };
    return BuildPopupMenu(menuId, parent ? parent : this, routing);
}

void CMainFrame::RequestCommandUpdate() {
    // Coalesces: any number of requests in one event-loop turn give a single UpdateCommands.
    if (updatePending_) return;
    updatePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before updating, so a request made during the update queues another pass
            // instead of being lost.
            updatePending_ = false;
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

QMenu* CMainFrame::MenuOf(const QString& title) const {
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text().remove('&') == title) return a->menu();
    return nullptr;
}

QMenu* CMainFrame::SubMenuOf(QMenu* menu, const QString& title) {
    // A null menu is searched as empty and gives null.
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->menu() && a->text().remove('&') == title) return a->menu();
    return nullptr;
}

std::vector<command_row<CMainFrame>> CMainFrame::CommandRows() {
    using F = CMainFrame;
    // Cascade and Tile are enabled only while at least one document window exists.
    const auto has_documents = [](F& f) { return EnabledIf(!f.mdi_->subWindowList().isEmpty()); };
    return {
        {cmd::ShowOutputBar,
         [](F& f) {
             // Toggles: a hidden bar is shown and a shown one hidden. The choice is stored at
             // once, and closeEvent writes it again.
             const bool show = f.outputBar_->isHidden();
             f.outputBar_->setVisible(show);
             f.profile_.WriteInt("UI", "ShowOutputBar", show ? 1 : 0);
         },
         [](F& f) { return CheckedIf(!f.outputBar_->isHidden()); }},
        {cmd::ShowCharacterView, [](F& f) { f.viewerBar_->setVisible(f.viewerBar_->isHidden()); },
         [](F& f) { return CheckedIf(!f.viewerBar_->isHidden()); }},
        {cmd::PlayRewindMode,
         [](F& f) {
             f.playRewind_ = !f.playRewind_;
             f.profile_.WriteInt("UI", "Play_Rewind", f.playRewind_ ? 1 : 0);
         },
         [](F& f) { return CheckedIf(f.playRewind_); }},
        {cmd::Loop,
         [](F& f) {
             f.playLoop_ = !f.playLoop_;
             f.profile_.WriteInt("UI", "PlayLoop", f.playLoop_ ? 1 : 0);
         },
         [](F& f) { return CheckedIf(f.playLoop_); }},
        {cmd::ViewToolbar, [](F& f) { f.mainBar_->setVisible(f.mainBar_->isHidden()); },
         [](F& f) { return CheckedIf(!f.mainBar_->isHidden()); }},
        {cmd::ViewStatusBar, [](F& f) { f.statusBar()->setVisible(f.statusBar()->isHidden()); },
         [](F& f) { return CheckedIf(!f.statusBar()->isHidden()); }},
        {cmd::AppExit, [](F& f) { f.close(); }},
        {cmd::WindowCascade, [](F& f) { f.mdi_->cascadeSubWindows(); }, has_documents},
        {cmd::WindowTile, [](F& f) { f.TileSubWindows(); }, has_documents},
    };
}

// Every action is asked in turn, so each update costs one router query per command in the table.
void CMainFrame::UpdateCommands() {
    for (const auto& [id, action] : actions_) {
        const CommandState s = router_.Update(id);
        action->setEnabled(s.enabled);
        if (action->isCheckable()) action->setChecked(s.checked);
        // Without a text of the moment the item takes its own back (Undo no longer names an action).
        const CommandInfo* info = FindCommand(id);
        // A text from the router (such as an Undo label naming the step) wins; without one, the
        // table's text is restored so a stale label does not linger.
        if (s.text) action->setText(QString::fromUtf8(s.text->c_str()));
        else if (info) action->setText(QString::fromStdString(info->text));
    }
    emit CommandsUpdated();
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths, std::function<void(const std::string&)> open) {
    // clear deletes the menu's previous entries and their connections. Each new entry copies both
    // the path and the callback, so it does not depend on the vector passed in.
    recentMenu_->clear();
    int n = 0;
    for (const std::string& path : paths) {
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QString::fromStdString(path)));
        connect(a, &QAction::triggered, this, [open, path] { open(path); });
    }
    recentMenu_->setEnabled(n > 0);
}

void CMainFrame::SetStatusPanes(const QString& a, const QString& b, const QString& c) {
    panes_[0]->setText(a);
    panes_[1]->setText(b);
    panes_[2]->setText(c);
}

int CMainFrame::GetLipsyncRangeSelection() const {
    if (!rangeList_) return 0;
    const int index = rangeList_->currentIndex();
    // currentIndex is -1 for an empty list; that case, like a missing list, reads as 0.
    return index < 0 ? 0 : index;
}

void CMainFrame::SetLipsyncRangeSelection(int index) {
    if (rangeList_) rangeList_->setCurrentIndex(index);
}

QList<int> CMainFrame::BarIds() const {
    QList<int> ids;
    for (const QToolBar* bar : {mainBar_, recognitionBar_, playbackBar_})
        if (bar) ids << ToolBarId(bar);
    // The frame's own bars only: the document frames' bars come and go with the documents.
    for (const CSizingControlBar* bar : CSizingControlBar::BarsOf(this)) ids << bar->BarId();
    return ids;
}

// Reads back what SaveBarState wrote. The "Bars" value "3 0 5" with known bars 3 and 5 passes (0
// is skipped as a row break). An unparsable token, a bar not in BarIds (compared on its low 16
// bits), or a list with no bar at all rejects the layout.
bool CMainFrame::VerifyBarState(const std::string& name) const {
    std::string layout;
    if (!profile_.GetBinary(name, kLayoutKey, &layout) || layout.empty()) return false;
    std::istringstream bars(profile_.GetString(name, kBarsKey, ""));
    const QList<int> known = BarIds();
    int count = 0;
    std::string token;
    while (bars >> token) {
        int id = 0;
        if (!ParseProfileInt(token, &id)) return false;
        if (id == 0) continue;  // a row break
        if (!known.contains(id & 0xFFFF)) return false;
        ++count;
    }
    return count > 0;
}

// The sizes, the Qt layout and the id list are written together under one section name, so
// VerifyBarState can check the layout against the ids.
void CMainFrame::SaveBarState(const std::string& name) {
    CSizingControlBar::SaveBarSizes(this, profile_, name);
    const QByteArray state = saveState(kLayoutVersion);
    profile_.WriteBinary(name, kLayoutKey, std::string(state.constData(), static_cast<size_t>(state.size())));
    std::string ids;
    // Builds a space-separated list with no leading space, for example "1 2 3 7".
    for (int id : BarIds()) ids += (ids.empty() ? "" : " ") + std::to_string(id);
    profile_.WriteString(name, kBarsKey, ids);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A refusing query leaves the window open and saves nothing, not even the layout or the
    // placement.
    if (closeQuery_ && !closeQuery_()) {
        event->ignore();
        return;
    }
    // outputBar_ is null when Create never ran; the bar then counts as hidden.
    profile_.WriteInt("UI", "ShowOutputBar", outputBar_ && !outputBar_->isHidden() ? 1 : 0);
    SaveBarState("BarState");
    const QByteArray placement = saveGeometry();
    profile_.WriteBinary("UI", kPlacementKey, std::string(placement.constData(), static_cast<size_t>(placement.size())));
    event->accept();
}

void CMainFrame::ShowWithSavedPlacement() {
    std::string saved;
    if (profile_.GetBinary("UI", kPlacementKey, &saved) &&
        restoreGeometry(QByteArray(saved.data(), static_cast<qsizetype>(saved.size())))) {
        show();  // maximised again when it was
        activateWindow();
        return;
    }
    // A timeline wants width and the bars want height: nine tenths of the screen, centred.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // With 1920×1040 available the window becomes 1728×936 and is moved so its centre sits on
        // the centre of the available area.
        resize(available.width() * 9 / 10, available.height() * 9 / 10);
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    // Without a window manager nobody else activates it, and the menus' Alt keys reach only an
    // active window.
    activateWindow();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted; any other drag shows as refused.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    // URLs that are not local files are skipped; each local one raises its own FileDropped, in
    // drop order.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) emit FileDropped(url.toLocalFile());
    event->acceptProposedAction();
}

void CMainFrame::SetVisemeMix(const ArticulationKey* key) {
    // With no target set, the shape is dropped silently.
    if (visemeTarget_) visemeTarget_->SetVisemeMix(key);
}

void CMainFrame::SetViseme(const char* label, int32_t amount) {
    if (visemeTarget_) visemeTarget_->SetViseme(label, amount);
}
