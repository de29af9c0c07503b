// The progress dialog.
#include "app/ui/progress_dlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kMaxStatusText = 256;
}

CProgressDlg::CProgressDlg(const QString& caption, QWidget* owner) : QDialog(owner) {
    setWindowTitle(caption.isEmpty() ? tr("Progress") : caption);
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(tr("Please Wait..."), this);
    bar_ = new QProgressBar(this);
    // The bar takes the meter's range, so meter_.position() can be passed to setValue unchanged;
    // it starts empty with no text of its own, and the percentage goes in percent_ instead.
    bar_->setRange(progress_meter::kLower, progress_meter::kUpper);
    bar_->setValue(progress_meter::kLower);
    bar_->setTextVisible(false);
    percent_ = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // Cancel goes through the overridden reject, which only records the request, so pressing it
    // never closes the dialog by itself.
    connect(buttons, &QDialogButtonBox::rejected, this, &CProgressDlg::reject);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(percent_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

bool CProgressDlg::CreateModeless() {
    // show() returns at once, unlike exec(), so the command keeps running while the other windows
    // take no input.
    setWindowModality(Qt::ApplicationModal);
    show();
    // Handling events straight after show lets the dialog paint before the work takes the thread
    // again.
    PumpWaitingMessages();
    return true;
}

void CProgressDlg::CreateDeferred(int ms) {
    showAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

void CProgressDlg::SetStatusText(const char* text) {
    QString s = QString::fromUtf8(text ? text : "");
    // Longer texts are cut at kMaxStatusText UTF-16 units.
    s.truncate(kMaxStatusText);
    status_->setText(s);
}

bool CProgressDlg::Progress(int done, int total) {
    if (showAt_) {
        // Until the deadline, reports are not passed to the meter at all, so they never move the
        // bar or return a cancel.
        if (std::chrono::steady_clock::now() < *showAt_) return false;
        showAt_.reset();
        // The report that passes the deadline shows the dialog, then goes on to update the meter
        // like any later report.
        CreateModeless();
    }
    const bool moved = meter_.Report(done, total);
    PumpWaitingMessages();
    // The bar and the percentage are redrawn only when Report says the position moved.
    if (moved) {
        bar_->setValue(meter_.position());
        ShowPercent();
    }
    // Events are handled once more before the request is read, so a Cancel click still waiting in
    // the queue is counted in this report.
    return TakeCancelRequest();
}

void CProgressDlg::PumpWaitingMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool CProgressDlg::TakeCancelRequest() {
    PumpWaitingMessages();
    return meter_.TakeCancelRequest();
}

void CProgressDlg::ShowPercent() {
    // With no text from the meter, the label keeps what it showed before.
    if (const std::optional<std::string> text = meter_.PercentTextToShow()) percent_->setText(QString::fromStdString(*text));
}

QString CProgressDlg::StatusText() const { return status_->text(); }
QString CProgressDlg::PercentShown() const { return percent_->text(); }

void CProgressDlg::reject() {
    meter_.RequestCancel();
    emit cancelRequested();
}
