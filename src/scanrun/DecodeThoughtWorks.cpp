// SPDX-License-Identifier: Apache-2.0
#include "DecoderMethods.h"

#include "AppError.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "RoundHalfEven.h"
#include "RunAndWait.h"
#include "ToolStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace
{
const QLatin1String ReaderName("/QRCode");
const QLatin1String ResultName("/Result.dec");

// Removes this call's working folder, whatever is left in it, on every way out.
class WorkFolderRemoval
{
public:
    explicit WorkFolderRemoval(const QString& folder) : m_folder(folder) {}
    ~WorkFolderRemoval()
    {
        // Quiet, like DeleteFileQuietly: a folder that stays is only litter
        // in a private folder, and no later call ever looks into it.
        if (!m_folder.isEmpty())
            RemovePrivateFolder(m_folder);
    }
    WorkFolderRemoval(const WorkFolderRemoval&) = delete;
    WorkFolderRemoval& operator=(const WorkFolderRemoval&) = delete;

private:
    QString m_folder;
};

// The reader starts in its own folder, so a relative image path is handed on
// as the same file seen from ours.
QString PathForReader(const QString& path)
{
    return QFileInfo(path).isRelative() ? QDir::current().absoluteFilePath(path) : path;
}
} // namespace

QString DecodeThoughtWorks(FormContext& form, const QString& path)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::DecodeThoughtWorks));
    QString workFolder;
    QString reader;
    QString folder;
    QStringList arguments;
    struct {
        QString program;
        QStringList arguments;
    } command;
    int status = StatusUnknown;
    QString text;
    QString result;

    // Each call's reader works in a new folder of its own, its current folder
    // set by the start itself: a reader left running by an earlier call (of a
    // scan that was killed) can only write into that call's folder, and the
    // program folder need not be writable.
    // Without a folder of its own the reader does not run at all. That
    // happens only when neither the temporary folder nor the per-user folder
    // can be had, which the scan reported where it writes the barcode tool;
    // a box for every image would only repeat that report.
    try {
        workFolder = CreatePrivateFolder(QStringLiteral("reader-"));
    } catch (const AppError& error) {
        ReportToolNotRun(form, path, ReaderStatus, error.description());
        return result;
    }
    const WorkFolderRemoval removal(workFolder);
    trap.run(102, [&] { reader = ProgramFolder() + ReaderName; });
    trap.run(104, [&] { folder = workFolder; });
    trap.run(106, [&] { DeleteFileQuietly(form.ui, folder + ResultName); });
    // The image path travels as one argument of its own, so blanks, quotes or
    // any other character in it can neither split it nor add arguments.
    trap.run(108, [&] {
        arguments = {QStringLiteral("type=decode"), "output=" + PathForReader(path)};
    });
    trap.run(110, [&] { command = {reader, arguments}; });
    trap.run(112, [&] {
        status = RunAndWait(form.ui, command.program, command.arguments, 0, &form.ProgressBar1,
                            form.ProgressBar1.text(),
                            static_cast<int>(RoundHalfEven(form.ProgressBar1.value())),
                            form.ListView1.count(), 100, folder, form.limits);
    });
    ReportToolTrouble(form, path, ReaderStatus, status);
    if (form.toolTrouble)
        form.toolTrouble->readerEnded(path, status);
    if (trap.test(114, [&] { return !PlainFileExists(folder + ResultName); })) {
        trap.run(126, [&] { result.clear(); });
        return result;
    }
    trap.run(116, [&] { text = ReadWholeFile(folder + ResultName); });
    // A reader that did not end with its success status (killed, or its
    // write failed) may have left a result cut short: never taken.
    if (trap.test(118, [&] {
            return text.isEmpty() || text == QLatin1String("empty file") ||
                   !ToolSucceeded(ReaderStatus, status);
        }))
        trap.run(122, [&] { result.clear(); });
    else {
        if (form.toolTrouble)
            form.toolTrouble->taken(path, "reader", text);
        trap.run(120, [&] { result = text; });
    }
    trap.run(124, [&] { DeleteFileQuietly(form.ui, folder + ResultName); });
    return result;
}
