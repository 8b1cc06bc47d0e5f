// SPDX-License-Identifier: Apache-2.0
#include "ScanRun.h"

#include "AppError.h"
#include "BarcodeToolFiles.h"
#include "CustomResource.h"
#include "DecoderMethods.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "FileLock.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "RunLimits.h"

#include <iterator>

// No closing parenthesis: the text has always been shown this way.
const QString ScanRun::HintText = QStringLiteral(
    "Unable to decode (Hint: check the quality of the image against the images found behind "
    "the 'Load Sample' button.");
const QString ScanRun::NotFoundText = QStringLiteral("File Not Found.");

namespace
{
// The bar's share before image i: i / M * 100, where M is the list's count now,
// which images added during the run enlarge.
double barValueBefore(int i, int count)
{
    if (count == 0)
        throw AppError(QStringLiteral("Division by zero"), 11);
    return static_cast<double>(i) / count * 100.0;
}

// The temporary folder, or "" when it cannot be had: building the tool
// files' paths (108 + 6k) reports that, once per run.
QString TempFolderQuietly()
{
    try {
        return TempFolder();
    } catch (const AppError&) {
        return QString();
    }
}

void appendRow(ResultsView& results, int& row, const QString& text, const QString& image)
{
    row = 0;
    row = results.appendRow(text);
    results.setRowImage(row, image);
}
} // namespace

void ScanRun::PushButton2_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::ScanRun));
    UiServices& ui = form.ui;
    StatusLine& bar = form.ProgressBar1;

    if (trap.test(100, [&] { return m_scanInProgress; }))
        return;
    trap.run(102, [&] {
        m_scanInProgress = true;
        m_summary = ScanSummary();
    });

    if (!trap.test(104, [&] { return form.ListView1.count() == 0; })) {
        // Every run holds the temporary folder shared while it uses the tool
        // files there; a run deletes them only once no other run holds it.
        FileLock runLock(ui, TempFolderQuietly(), FileLock::Target::Folder, FileLock::Kind::Shared);
        // Statement numbers 106 + 6k, 108 + 6k, 110 + 6k for tool file k.
        const int toolFiles = static_cast<int>(std::size(BarcodeToolFiles));
        for (int k = 0; k < toolFiles; ++k) {
            QByteArray bytes;
            QString path;
            trap.run(106 + 6 * k,
                     [&] { bytes = LoadCustomResource(BarcodeToolFiles[k].resourceId); });
            trap.run(108 + 6 * k, [&] { path = TempFolder() + BarcodeToolFiles[k].literal; });
            // A file already there is reused as it is. Without a folder
            // (reported at 108) there is nothing to write into.
            if (!path.isEmpty() && trap.test(110 + 6 * k, [&] { return !FileExists(path); }))
                trap.run(110 + 6 * k, [&] {
                    WriteResourceFile(ui, bytes, path, BarcodeToolFiles[k].executable);
                });
        }

        trap.run(166, [&] { form.ListView2.clear(); });
        trap.run(168, [&] { bar.setText(QStringLiteral("Please wait..")); });
        int n = 0;
        trap.run(170, [&] { n = form.ListView1.count(); });
        for (int i = 1; i <= n; ++i) {
            QString path;
            QString r;
            int row = 0;
            // Only the command-line tool asks a run to stop; the rest of the
            // run, the tool files' removal, still happens.
            if (form.limits && form.limits->stopRequested())
                break;
            trap.run(172, [&] { path = form.ListView1.text(i); });
            trap.run(174, [&] { bar.setValue(barValueBefore(i, form.ListView1.count())); });
            trap.run(176, [&] { bar.setText("Processing: " + FileNameOf(path)); });
            trap.run(178, [&] { ui.pumpEvents(); });
            trap.run(180, [&] { form.pointer.setPointer(Pointer::Hourglass); });
            ++m_summary.images;
            if (trap.test(182, [&] { return !PlainFileExists(path); })) {
                ++m_summary.notFound;
                trap.run(204, [&] { appendRow(form.ListView2, row, path, path); });
                trap.run(206, [&] { form.ListView2.setCell(row, 2, NotFoundText); });
                continue;
            }
            trap.run(184, [&] { r = DecodeZbar(form, path); });
            if (!trap.test(186, [&] { return r.isEmpty(); })) {
                ++m_summary.decoded;
                trap.run(188, [&] { appendRow(form.ListView2, row, FileNameOf(path), path); });
                trap.run(190, [&] { form.ListView2.setCell(row, 2, r); });
                continue;
            }
            trap.run(192, [&] { r = DecodeThoughtWorks(form, path); });
            if (!trap.test(194, [&] { return r.isEmpty(); })) {
                ++m_summary.decoded;
                trap.run(196, [&] { appendRow(form.ListView2, row, FileNameOf(path), path); });
                trap.run(198, [&] { form.ListView2.setCell(row, 2, r); });
                continue;
            }
            ++m_summary.undecoded;
            trap.run(200, [&] { appendRow(form.ListView2, row, path, path); });
            trap.run(202, [&] { form.ListView2.setCell(row, 2, HintText); });
        }

        // Another copy of the program still scanning needs the tool files:
        // they stay for it, and the end of its run deletes them. Without a
        // lock to go by, they go as they always did.
        const bool lastRun = !runLock.held() || runLock.tryExclusive();
        // Statement numbers 210 + 2k.
        for (int k = 0; lastRun && k < toolFiles; ++k)
            trap.run(210 + 2 * k, [&] {
                const QString folder = TempFolderQuietly();
                if (!folder.isEmpty())
                    DeleteFileQuietly(ui, folder + BarcodeToolFiles[k].literal);
            });
        runLock.release();
        trap.run(230, [&] { form.pointer.setPointer(Pointer::Default); });
        trap.run(232, [&] { bar.setValue(0); });
        trap.run(234, [&] { bar.setText(QStringLiteral("Progress Bar")); });
        trap.run(236, [&] { ui.messageBox(QStringLiteral("Done.")); });
    } else {
        trap.run(238, [&] { ui.messageBox(QStringLiteral("You forgot to add QR Code images.")); });
    }
    trap.run(240, [&] { m_scanInProgress = false; });
}
