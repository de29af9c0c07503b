// Printing the timeline: Print Setup, Print and Print Preview of the active document's view. The
// page is the view's composed picture, as the window shows it, fitted to the printable area.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/core/command_rows.h"

class CDocumentFrame;
class CMainFrame;
class CPhonarcView;
class IPrompts;
class QPrinter;

// Draws the view's composed picture on one page of the printer; false when the view has nothing
// to show (no recording) or the printer cannot be painted on.
bool PrintTimelinePage(CPhonarcView& view, QPrinter& printer);

// Prints the page on the printer, or, for a printer that writes a PDF file, into that file as every
// writer of a file the user names does: a file the program uses is refused (told through prompts)
// and the file is replaced in one step. False when nothing was printed.
bool PrintTimeline(CPhonarcView& view, QPrinter& printer, IPrompts& prompts);

// Keeps the printer settings between commands (so Print Setup's choices reach Print) and runs the
// dialogs. The print dialog's Print button, shown by Print and by the preview's Print, checks a
// file to print to as every writer of a file the user names does, learning what the path names by
// stat alone, before the dialog closes. GUI thread only; a child of the main frame.
class CTimelinePrinter : public QObject {
    Q_OBJECT
public:
    CTimelinePrinter(CMainFrame& frame, IPrompts& prompts);
    ~CTimelinePrinter() override;

    // Print Setup, over this printer.
    std::vector<command_row<CTimelinePrinter>> SetupRows();
    // Print and Print Preview, over the active document's view; the printer outlives them.
    std::vector<command_row<CDocumentFrame>> PrintRows();

    void OnPrintSetup();
    // The document's path names the print job and the file a print to a file proposes.
    void OnPrint(CPhonarcView& view, const std::string& documentPath);
    void OnPrintPreview(CPhonarcView& view, const std::string& documentPath);

    // The printer the commands use; tests point it at a PDF file.
    QPrinter& Printer() { return *printer_; }

private:
    // The job takes the document's file name, so the print dialog proposes "<name>.pdf"; a print
    // to a file proposes that file beside the document, or in the folder of the file printed
    // last. The file named for this document stays (chosen, or proposed and the dialog
    // cancelled); a name proposed for another document never carries over.
    void NameAfter(const std::string& documentPath);
    // After a dialog was accepted: once printed, the printer's file is this document's and its
    // folder the next; a print that failed changes no name, so the printer's file goes back to the
    // one proposed.
    void Printed(const std::string& documentPath, const QString& proposed, bool printed);

    CMainFrame& frame_;
    IPrompts& prompts_;
    std::unique_ptr<QPrinter> printer_;
    std::string fileFor_;  // the document the printer's output file was named or printed for
    QString lastFolder_;   // the folder of the file printed last; empty before the first print
};
