// Printing in the program: the File menu's printing items, a print to a PDF file and the print
// preview of a bundled recording's timeline, through the real main window.
#include "app/ui/timeline_print.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include "app/core/command_ids.h"
#include "app/core/document_test_support.h"
#include "app/core/file_use.h"
#include "app/core/profile_store.h"
#include "app/core/prompts.h"
#include "app/core/unblocked_pipe_test_support.h"
#include "app/ui/document_frame.h"
#include "app/ui/document_manager.h"
#include "app/ui/main_frame.h"
#include "app/ui/phonarc_app.h"
#include "model/pub_queue.h"
#include "platform/inode_attribute_test_support.h"
#include "platform/ordinary_user_test_support.h"
#include "views/timeline/phonarc_view.h"

namespace {

namespace fs = std::filesystem;

// Runs f on the next modal dialog of type T once it shows.
template <typename T, typename F>
void WhenModal(F f) {
    QTimer::singleShot(50, [f] {
        if (T* d = qobject_cast<T*>(QApplication::activeModalWidget())) f(d);
        else WhenModal<T>(f);
    });
}

// Print with the file name typed into the print dialog and its Print button pressed, as a user
// does: true when the dialog closed on it, false when it stayed open (then it is dismissed).
bool PrintToThroughTheDialog(CPhonarcApp& app, const fs::path& target) {
    bool closed = true;
    WhenModal<QPrintDialog>([&](QPrintDialog* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
        auto* buttons = d->findChild<QDialogButtonBox*>();
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        name->setText(QString::fromStdString(target.string()));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        closed = !d->isVisible();
        if (d->isVisible()) d->reject();
    });
    EXPECT_TRUE(app.Router().Execute(cmd::Print));
    return closed;
}

TEST(TimelinePrinting, PrintAndPreviewShowTheComposedTimeline) {
    const fs::path folder = document_test::FreshTakeFolder("murmurex_print");

    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    {
        CPhonarcApp app(profile, prompts, folder.string());
        ASSERT_TRUE(app.InitInstance({}));
        CMainFrame* frame = app.MainFrame();
        frame->resize(1100, 700);

        // The File menu has the three items; without a document only Print Setup is enabled.
        QStringList items;
        for (QAction* a : frame->MenuOf("File")->actions()) items << a->text();
        const qsizetype print = items.indexOf("&Print...\tCtrl+P");
        ASSERT_GE(print, 0) << items.join('|').toStdString();
        EXPECT_EQ(items.value(print + 1), "Print Pre&view");
        EXPECT_EQ(items.value(print + 2), "P&rint Setup...");
        frame->UpdateCommands();
        EXPECT_TRUE(frame->Action(cmd::PrintSetup)->isEnabled());
        EXPECT_FALSE(frame->Action(cmd::Print)->isEnabled());
        EXPECT_FALSE(frame->Action(cmd::PrintPreview)->isEnabled());
        EXPECT_EQ(frame->Action(cmd::Print)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

        ASSERT_TRUE(app.OpenDocumentFile((folder / "en_us_f4_0003_clean.zuvo").string()));
        QCoreApplication::processEvents();
        CPhonarcView* view = app.Documents()->ActiveFrame()->View();
        ASSERT_NE(view, nullptr);
        frame->UpdateCommands();
        EXPECT_TRUE(frame->Action(cmd::Print)->isEnabled());
        EXPECT_TRUE(frame->Action(cmd::PrintPreview)->isEnabled());

        // Print to a PDF file: the dialog is accepted as it comes.
        auto* printer = frame->findChild<CTimelinePrinter*>();
        ASSERT_NE(printer, nullptr);
        QDir().mkpath(MURMUREX_SCREENSHOT_DIR);
        const QString pdf = QStringLiteral(MURMUREX_SCREENSHOT_DIR "/timeline_print.pdf");
        QFile::remove(pdf);
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        printer->Printer().setOutputFileName(pdf);
        WhenModal<QPrintDialog>([](QPrintDialog* d) { d->accept(); });
        ASSERT_TRUE(app.Router().Execute(cmd::Print));
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        // One page, and on it one picture of the view's size: the composed timeline.
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
        EXPECT_TRUE(bytes.contains(QStringLiteral("/Width %1").arg(view->width()).toLatin1()));
        EXPECT_TRUE(bytes.contains(QStringLiteral("/Height %1").arg(view->height()).toLatin1()));

        // The preview shows the same single page; its screenshot is for a person to judge. Its
        // drawing, at the start and again at each change of orientation, writes no file: the PDF
        // printed above keeps its bytes whether the preview is left with Esc or closed.
        file.close();
        auto action = [](QDialog* d, const QString& text) -> QAction* {
            for (QAction* a : d->findChildren<QAction*>())
                if (a->text() == text) return a;
            return nullptr;
        };
        for (const bool escape : {true, false}) {
            SCOPED_TRACE(escape ? "Esc" : "closed");
            int pages = -1;
            WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
                d->resize(900, 700);
                QTest::qWait(100);
                if (auto* w = d->findChild<QPrintPreviewWidget*>()) pages = w->pageCount();
                if (escape) d->grab().save(QStringLiteral(MURMUREX_SCREENSHOT_DIR "/timeline_print_preview.png"));
                for (const QString& turn : {QStringLiteral("Portrait"), QStringLiteral("Landscape")}) {
                    if (QAction* a = action(d, turn)) a->trigger();
                    else ADD_FAILURE() << "no action " << turn.toStdString();
                }
                if (escape)
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    d->close();
            });
            ASSERT_TRUE(app.Router().Execute(cmd::PrintPreview));
            EXPECT_EQ(pages, 1);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray after = file.readAll();
            EXPECT_EQ(after.size(), bytes.size());
            EXPECT_TRUE(after == bytes);
            file.close();
        }
        EXPECT_TRUE(prompts.messages.empty());

        // The preview's own Print writes the whole page over the file, as Print does.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("old notes");
        file.close();
        WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* d) {
            WhenModal<QPrintDialog>([](QPrintDialog* p) { p->accept(); });
            if (QAction* print = action(d, QStringLiteral("Print"))) print->trigger();
            else ADD_FAILURE() << "no Print action";
            if (d->isVisible()) d->reject();
        });
        ASSERT_TRUE(app.Router().Execute(cmd::PrintPreview));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray previewed = file.readAll();
        EXPECT_TRUE(previewed.startsWith("%PDF"));
        EXPECT_TRUE(previewed.trimmed().endsWith("%%EOF"));
        EXPECT_EQ(previewed.count("/Type /Page\n") + previewed.count("/Type /Page\r") + previewed.count("/Type /Page "), 1);
        EXPECT_TRUE(previewed.contains(QStringLiteral("/Width %1").arg(view->width()).toLatin1()));
        EXPECT_TRUE(prompts.messages.empty());
        frame->close();
        app.ExitInstance();
    }
    pub_queue::destroy_instance();
    fs::remove_all(folder);
}

// A print to a file proposes the document's name beside it (speech.wav prints to speech.pdf),
// and the next document its own name in the folder printed to last, never the last file again,
// nor the name proposed for a document whose print was cancelled. A print that fails changes no
// name: the next one proposes what the failed one was offered, and the folder stays.
TEST(TimelinePrinting, PrintToAFileProposesTheDocumentsName) {
    const fs::path folder = document_test::FreshTakeFolder("murmurex_print_name");
    const fs::path out = folder / "prints";
    fs::create_directories(out);
    fs::copy_file(folder / "en_us_f4_0003_clean.wav", folder / "second take.wav");
    fs::copy_file(folder / "en_us_f4_0003_clean.wav", folder / "cancelled take.wav");

    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    {
        CPhonarcApp app(profile, prompts, folder.string());
        ASSERT_TRUE(app.InitInstance({}));
        auto* printer = app.MainFrame()->findChild<CTimelinePrinter*>();
        ASSERT_NE(printer, nullptr);
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);  // as on a desktop with no printer
        const fs::path gone = folder / "gone" / "second take.pdf";  // in a folder that does not exist
        const struct {
            const char* document;
            QString moveTo;  // where the user puts the file in the dialog; empty: as proposed
            fs::path proposed;
            fs::path printed;  // empty: the user cancels the dialog, or the print fails
        } cases[] = {
            {"cancelled take.wav", {}, folder / "cancelled take.pdf", {}},
            {"en_us_f4_0003_clean.wav", QString::fromStdString((out / "first.pdf").string()),
             folder / "en_us_f4_0003_clean.pdf", out / "first.pdf"},
            {"second take.wav", QString::fromStdString(gone.string()), out / "second take.pdf", {}},
            {"second take.wav", {}, out / "second take.pdf", out / "second take.pdf"},
            {"en_us_f4_0003_clean.zuvo", {}, out / "en_us_f4_0003_clean.pdf", out / "en_us_f4_0003_clean.pdf"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.document) + " " + c.moveTo.toStdString());
            prompts.messages.clear();
            ASSERT_TRUE(app.OpenDocumentFile((folder / c.document).string()));
            QCoreApplication::processEvents();
            QString proposed, job;
            const bool cancel = c.printed.empty() && c.moveTo.isEmpty();
            WhenModal<QPrintDialog>([&, moveTo = c.moveTo, cancel](QPrintDialog* d) {
                proposed = d->printer()->outputFileName();
                job = d->printer()->docName();
                if (cancel) {
                    d->reject();
                    return;
                }
                if (!moveTo.isEmpty()) {
                    auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
                    ASSERT_NE(name, nullptr);
                    name->setText(moveTo);
                }
                d->accept();
            });
            ASSERT_TRUE(app.Router().Execute(cmd::Print));
            EXPECT_EQ(proposed.toStdString(), c.proposed.string());
            EXPECT_EQ(job.toStdString(), c.document);
            if (c.printed.empty()) {
                EXPECT_FALSE(fs::exists(c.proposed));
                EXPECT_FALSE(fs::exists(gone));
                // A failed print is told; a cancelled one says nothing.
                EXPECT_EQ(prompts.messages.size(), cancel ? 0u : 1u);
            } else {
                EXPECT_TRUE(fs::exists(c.printed));
                EXPECT_TRUE(prompts.messages.empty());
            }
        }
        app.MainFrame()->close();
        app.ExitInstance();
    }
    pub_queue::destroy_instance();
    fs::remove_all(folder);
}

// The print dialog's Print button (a click on it, not the dialog's accept()) checks the file before
// the dialog closes, as every writer of a file the user names does, from File > Print and from the
// preview's Print alike: the document's own recording and results file are refused, another
// existing file is replaced only on the user's yes, asked once, and a pipe, device or folder is
// refused at once by what it is. Nothing opens the path to find out: opening a pipe for writing
// waits for a reader, with the whole window frozen; the pipe's guard ends such a wait after five
// seconds, so the fault fails the test instead of hanging it.
TEST(TimelinePrinting, PrintButtonRefusesWhatItMayNotWriteAndAsksBeforeReplacing) {
    const fs::path folder = document_test::FreshTakeFolder("murmurex_print_in_use");
    const fs::path recording = folder / "en_us_f4_0003_clean.wav";
    const fs::path results = folder / "en_us_f4_0003_clean.zuvo";
    const fs::path other = folder / "old notes.pdf";
    const fs::path pipe = folder / "pipe.pdf";
    auto bytes = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string recordingBefore = bytes(recording), resultsBefore = bytes(results);

    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    {
        CPhonarcApp app(profile, prompts, folder.string());
        ASSERT_TRUE(app.InitInstance({}));
        auto* printer = app.MainFrame()->findChild<CTimelinePrinter*>();
        ASSERT_NE(printer, nullptr);
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(app.OpenDocumentFile(results.string()));
        QCoreApplication::processEvents();
        const struct {
            fs::path target;
            bool preview;                 // the preview's Print rather than File > Print
            std::optional<PromptAnswer> replace;  // the answer to "replace?", when asked
            std::string told;             // in the refusal; empty: printed or not replaced
        } cases[] = {
            {recording, false, {}, "it is the recording of the document"},
            {results, true, {}, "it is the results file of the document"},
            {other, false, PromptAnswer::No, {}},
            {other, false, PromptAnswer::Yes, {}},
            {pipe, false, {}, "it is a pipe, not an ordinary file"},
            {pipe, true, {}, "it is a pipe, not an ordinary file"},
            {folder, false, {}, "it is a folder, not an ordinary file"},
            {"/dev/null", true, {}, "it is a device, not an ordinary file"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.target.string() + (c.preview ? " from the preview" : ""));
            std::ofstream(other) << "old notes";
            std::optional<UnblockedPipe> guard;
            if (c.target == pipe) guard.emplace(pipe.string(), pipe_waiter::writer);
            prompts.messages.clear();
            prompts.answers.clear();
            if (c.replace) prompts.answers.push_back(*c.replace);
            int qtAsked = 0;
            bool closed = false;
            WhenModal<QPrintDialog>([&, target = QString::fromStdString(c.target.string())](QPrintDialog* d) {
                auto* name = d->findChild<QLineEdit*>(QStringLiteral("filename"));
                auto* buttons = d->findChild<QDialogButtonBox*>();
                ASSERT_NE(name, nullptr);
                ASSERT_NE(buttons, nullptr);
                name->setText(target);
                // Qt's own questions and warnings of its check, should one come, are counted
                // and answered No.
                QTimer answerQt;
                QObject::connect(&answerQt, &QTimer::timeout, [&qtAsked] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        ++qtAsked;
                        QAbstractButton* no = box->button(QMessageBox::No);
                        (no ? no : box->button(QMessageBox::Ok))->click();
                    }
                });
                answerQt.start(50);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
                answerQt.stop();
                closed = !d->isVisible();
                if (d->isVisible()) d->reject();  // refused: the user cancels
            });
            if (c.preview) {
                WhenModal<QPrintPreviewDialog>([](QPrintPreviewDialog* d) {
                    QAction* print = nullptr;
                    for (QAction* a : d->findChildren<QAction*>())
                        if (a->text() == QStringLiteral("Print")) print = a;
                    if (print) print->trigger();
                    else ADD_FAILURE() << "no Print action";
                    if (d->isVisible()) d->reject();
                });
            }
            ASSERT_TRUE(app.Router().Execute(c.preview ? cmd::PrintPreview : cmd::Print));
            if (guard) {
                EXPECT_FALSE(guard->Released()) << "the pipe was opened";
            }
            EXPECT_EQ(qtAsked, 0);
            const bool printed = c.replace == PromptAnswer::Yes;
            EXPECT_EQ(closed, printed);
            if (c.told.empty()) {
                EXPECT_EQ(prompts.messages, std::vector<std::string>{ReplaceQuestion(other.string())});
                if (printed) {
                    EXPECT_EQ(bytes(other).rfind("%PDF", 0), 0u);
                } else {
                    EXPECT_EQ(bytes(other), "old notes");
                }
            } else {
                EXPECT_EQ(prompts.messages.size(), 1u);
                const std::string told = prompts.messages.empty() ? "" : prompts.messages[0];
                EXPECT_NE(told.find("\"" + c.target.string() + "\""), std::string::npos) << told;
                EXPECT_NE(told.find(c.told), std::string::npos) << told;
            }
        }
        EXPECT_EQ(bytes(recording), recordingBefore);
        EXPECT_EQ(bytes(results), resultsBefore);
        app.MainFrame()->close();
        app.ExitInstance();
    }
    pub_queue::destroy_instance();
    fs::remove_all(folder);
}

// A file the user may not write is refused at the Print button, naming it and why, and the dialog
// stays open for another name: printing to it would end in a failed save. Root writes any file:
// as root the test runs again as an ordinary user.
TEST(TimelinePrinting, PrintButtonRefusesAFileTheUserMayNotWrite) {
    if (ordinary_user::RerunAsOrdinaryUser()) return;
    const fs::path folder = document_test::FreshTakeFolder("murmurex_print_protected");
    const fs::path results = folder / "en_us_f4_0003_clean.zuvo";
    const fs::path locked = folder / "locked.pdf";
    std::ofstream(locked) << "old notes";
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    {
        CPhonarcApp app(profile, prompts, folder.string());
        ASSERT_TRUE(app.InitInstance({}));
        auto* printer = app.MainFrame()->findChild<CTimelinePrinter*>();
        ASSERT_NE(printer, nullptr);
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(app.OpenDocumentFile(results.string()));
        QCoreApplication::processEvents();
        EXPECT_FALSE(PrintToThroughTheDialog(app, locked));
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"Cannot save over \"" + locked.string() +
                                                             "\": Permission denied (the file is protected "
                                                             "against writing)"});
        app.MainFrame()->close();
        app.ExitInstance();
    }
    pub_queue::destroy_instance();
    std::ifstream in(locked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old notes");
    fs::remove_all(folder);
}

// A new file in a folder that will not take it (append-only or immutable, for root too) is refused
// at the Print button, naming the folder and why, and the dialog stays open: the page is never
// drawn for a save that would refuse it after the dialog closed, and nothing is left in the folder.
TEST(TimelinePrinting, PrintButtonRefusesANewFileInAFolderThatWillNotTakeIt) {
    const fs::path folder = document_test::FreshTakeFolder("murmurex_print_frozen_folder");
    const fs::path results = folder / "en_us_f4_0003_clean.zuvo";
    const fs::path frozen = folder / "prints";
    const fs::path target = frozen / "timeline.pdf";
    fs::create_directories(frozen);
    CMemoryProfileStore profile;
    CScriptedPrompts prompts;
    {
        CPhonarcApp app(profile, prompts, folder.string());
        ASSERT_TRUE(app.InitInstance({}));
        auto* printer = app.MainFrame()->findChild<CTimelinePrinter*>();
        ASSERT_NE(printer, nullptr);
        printer->Printer().setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(app.OpenDocumentFile(results.string()));
        QCoreApplication::processEvents();
        const struct {
            int flag;
            std::string why;
        } cases[] = {
            {FS_APPEND_FL, "is append-only (chattr +a): no file in it may be replaced or renamed"},
            {FS_IMMUTABLE_FL, "is immutable (chattr +i): no file in it may be made, replaced or renamed"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.why);
            prompts.messages.clear();
            const inode_attribute::held attribute(frozen.string(), c.flag);
            if (!attribute.why().empty()) GTEST_SKIP() << "cannot set the attribute: " << attribute.why();
            EXPECT_FALSE(PrintToThroughTheDialog(app, target));
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"Cannot save \"" + target.string() + "\": its folder \"" +
                                                                 frozen.string() + "\" " + c.why});
            EXPECT_TRUE(fs::is_empty(frozen));
        }
        app.MainFrame()->close();
        app.ExitInstance();
    }
    pub_queue::destroy_instance();
    fs::remove_all(folder);
}

}  // namespace
