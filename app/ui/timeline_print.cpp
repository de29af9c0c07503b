// Printing the timeline through Qt's print support.
#include "app/ui/timeline_print.h"

#include <QChildEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryFile>

#include "app/core/command_ids.h"
#include "app/core/file_use.h"
#include "app/core/phonarc_doc.h"
#include "app/core/prompts.h"
#include "app/ui/document_frame.h"
#include "app/ui/main_frame.h"
#include "platform/ordinary_file.h"
#include "platform/safe_save.h"
#include "views/timeline/phonarc_view.h"

namespace {

// True while a print preview draws its pages on the printer: the drawing only shows them, and
// nothing may be written for it. A preview swaps the printer's engine for one that records each
// page as a picture; the printer's own engines (a PDF file, a print queue) are of other kinds.
bool IsPreviewDrawing(QPrinter& printer) {
    const QPaintEngine* engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

// The file the dialog sets on the printer when it is accepted: it takes a relative name from the
// home folder.
std::string DialogFile(const QLineEdit& name) {
    QString path = name.text();
    if (QDir::isRelativePath(path)) path = QDir::homePath() + QDir::separator() + path;
    return path.toStdString();
}

// Whether the file named in the print dialog may be printed to: what the path names is learnt by
// stat, and a pipe, device, folder, a file the user may not write or a new one in a folder that
// will not take it is refused in the words of a failed save; a file in use is refused and any
// other existing file replaced only on the user's yes, by the writers' check.
bool MayPrintTo(const std::string& target, IPrompts& prompts) {
    const path_kind kind = KindOfPath(target.c_str());
    if (kind != path_kind::missing && kind != path_kind::ordinary) {
        prompts.MessageBox(FileWriteFailure(target, {}), PromptButtons::Ok);
        return false;
    }
    // The save after the printing would refuse a file the user may not write, or a new one its
    // folder will not take: refused here, the dialog stays open for another name.
    if (const std::string why = WriteAccessRefusal(target); !why.empty()) {
        prompts.MessageBox(why, PromptButtons::Ok);
        return false;
    }
    return ConfirmFileWrite({target, "the printed timeline"}, prompts);
}

// The print dialog's own check of its Print button opens the named file for writing to learn
// whether it may be written: on a pipe that open waits for a reader with the whole window frozen,
// and on an existing file it asks its own question about replacing it. The button is given ours
// instead, which asks the writers' check and then accepts the dialog; a refusal keeps the dialog
// open for another name. A printer names no file: there the dialog's own check of the printer's
// options stays (a slot of the dialog's, called by its name).
void CheckPrintButton(QPrintDialog& dialog, IPrompts& prompts) {
    static constexpr char kChecked[] = "murmurex_print_button_checked";
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!buttons || !name || dialog.property(kChecked).toBool()) return;
    dialog.setProperty(kChecked, true);
    QObject::disconnect(buttons, &QDialogButtonBox::accepted, &dialog, nullptr);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, name, &prompts] {
        if (!name->isEnabled()) {
            if (!QMetaObject::invokeMethod(&dialog, "_q_checkFields")) dialog.accept();
            return;
        }
        if (MayPrintTo(DialogFile(*name), prompts)) dialog.accept();
    });
}

// The preview's Print button shows a print dialog of the preview's own, made when first pressed:
// it gets the same Print button as File > Print once it is about to show.
class CPreviewPrintButton : public QObject {
public:
    CPreviewPrintButton(QPrintPreviewDialog& preview, IPrompts& prompts) : prompts_(prompts) {
        preview.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        else if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QPrintDialog*>(watched)) CheckPrintButton(*dialog, prompts_);
        return false;
    }

private:
    IPrompts& prompts_;
};

}  // namespace

bool PrintTimelinePage(CPhonarcView& view, QPrinter& printer) {
    const QImage picture = view.Grab();
    if (picture.isNull()) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The picture keeps its proportions: as wide as the printable area, or as high when a tall
    // view would run off the page. Smooth scaling keeps thin marker lines visible.
    const QRect page = painter.viewport();
    QSizeF size = picture.size();
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(page.left(), page.top()), size), picture);
    return painter.end();
}

bool PrintTimeline(CPhonarcView& view, QPrinter& printer, IPrompts& prompts) {
    const QString file = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || file.isEmpty()) return PrintTimelinePage(view, printer);
    const std::string target = file.toStdString();
    const std::string refusal = FileWriteRefusal({target, "the printed timeline"});
    if (!refusal.empty()) {
        prompts.MessageBox(refusal, PromptButtons::Ok);
        return false;
    }
    // The page is drawn into a temporary and then saved over the file in one step, so a print
    // that fails half-way leaves the old file as it was.
    QTemporaryFile drawn(QDir::tempPath() + QStringLiteral("/murmurex-print-XXXXXX.pdf"));
    if (!drawn.open()) {
        prompts.MessageBox("Cannot print to \"" + target + "\": no temporary file could be made.", PromptButtons::Ok);
        return false;
    }
    drawn.close();
    printer.setOutputFileName(drawn.fileName());
    const bool painted = PrintTimelinePage(view, printer);
    printer.setOutputFileName(file);
    if (!painted) return false;
    QFile pdf(drawn.fileName());
    if (!pdf.open(QIODevice::ReadOnly)) {
        prompts.MessageBox("Cannot print to \"" + target + "\": the printed page could not be read back.",
                           PromptButtons::Ok);
        return false;
    }
    const QByteArray bytes = pdf.readAll();
    std::string error;
    if (!SaveBytesSafely(target, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error)) {
        prompts.MessageBox(FileWriteFailure(target, error), PromptButtons::Ok);
        return false;
    }
    return true;
}

CTimelinePrinter::CTimelinePrinter(CMainFrame& frame, IPrompts& prompts)
    : QObject(&frame), frame_(frame), prompts_(prompts), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    // A timeline is wide: landscape until the user chooses otherwise in Print Setup.
    printer_->setPageOrientation(QPageLayout::Landscape);
}

CTimelinePrinter::~CTimelinePrinter() = default;

std::vector<command_row<CTimelinePrinter>> CTimelinePrinter::SetupRows() {
    return {{cmd::PrintSetup, [](CTimelinePrinter& p) { p.OnPrintSetup(); }}};
}

std::vector<command_row<CDocumentFrame>> CTimelinePrinter::PrintRows() {
    return {
        {cmd::Print,
         [this](CDocumentFrame& f) {
             if (f.View()) OnPrint(*f.View(), f.Document().path_name());
         }},
        {cmd::PrintPreview,
         [this](CDocumentFrame& f) {
             if (f.View()) OnPrintPreview(*f.View(), f.Document().path_name());
         }},
    };
}

void CTimelinePrinter::OnPrintSetup() {
    QPageSetupDialog dialog(printer_.get(), &frame_);
    dialog.exec();
}

void CTimelinePrinter::NameAfter(const std::string& documentPath) {
    const QFileInfo document(QString::fromStdString(documentPath));
    printer_->setDocName(document.fileName());
    if (printer_->outputFormat() != QPrinter::PdfFormat) return;  // a printer, no file
    // Kept: this document's own file, and one set before any dialog ran (as the tests do).
    const QString file = printer_->outputFileName();
    if (!file.isEmpty() && (fileFor_.empty() || fileFor_ == documentPath)) return;
    const QString folder = lastFolder_.isEmpty() ? document.absolutePath() : lastFolder_;
    printer_->setOutputFileName(folder + '/' + document.completeBaseName() + QStringLiteral(".pdf"));
    fileFor_ = documentPath;
}

void CTimelinePrinter::Printed(const std::string& documentPath, const QString& proposed, bool printed) {
    const QString file = printer_->outputFileName();
    if (file.isEmpty()) return;  // on a printer
    if (!printed) {
        printer_->setOutputFileName(proposed);
        return;
    }
    fileFor_ = documentPath;
    lastFolder_ = QFileInfo(file).absolutePath();
}

void CTimelinePrinter::OnPrint(CPhonarcView& view, const std::string& documentPath) {
    NameAfter(documentPath);
    const QString proposed = printer_->outputFileName();
    QPrintDialog dialog(printer_.get(), &frame_);
    // One page: there is no range to choose.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    CheckPrintButton(dialog, prompts_);
    if (dialog.exec() != QDialog::Accepted) return;
    const bool printed = PrintTimeline(view, *printer_, prompts_);
    Printed(documentPath, proposed, printed);
}

void CTimelinePrinter::OnPrintPreview(CPhonarcView& view, const std::string& documentPath) {
    NameAfter(documentPath);
    const QString proposed = printer_->outputFileName();
    QPrintPreviewDialog dialog(printer_.get(), &frame_);
    dialog.setWindowTitle(tr("Print Preview"));
    CPreviewPrintButton printButton(dialog, prompts_);
    // The preview asks for the page on our printer both to show it (at the start and after every
    // change such as the orientation) and when its Print button is pressed. While it shows, the
    // printer paints into recorded pictures instead of its own engine: that drawing only shows the
    // page and must write no file. Its Print paints on the printer itself, as File > Print does.
    bool printed = false;
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &view, &printed](QPrinter* printer) {
        if (IsPreviewDrawing(*printer))
            PrintTimelinePage(view, *printer);
        else
            printed = PrintTimeline(view, *printer, prompts_);
    });
    if (dialog.exec() == QDialog::Accepted) Printed(documentPath, proposed, printed);
}
