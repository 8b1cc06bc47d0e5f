// SPDX-License-Identifier: Apache-2.0
#include "SampleImages.h"

#include "AppConfig.h"
#include "ErrorReport.h"
#include "FileHelpers.h"
#include "FolderCollection.h"
#include "FormContext.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "Scrambler.h"

#include <QUrl>

namespace
{
const QString SnapshotKey = QStringLiteral("Snapshot");
const QChar Separator = QLatin1Char('|');

QString sampleKey()
{
    return QLatin1String(AppConfig::SampleKey);
}
} // namespace

void StartupRecordSampleFiles(FormContext& form)
{
    // A record is made only when the setting is empty or missing, so later starts keep the first
    // record.
    if (form.settings.read(SnapshotKey, QString()).isEmpty())
        RecordSampleFiles(form);
}

void RecordSampleFiles(FormContext& form)
{
    const QString folder = ProgramFolder() + QStringLiteral("/Samples");
    QString text;
    // A "|" follows each path and the last one is chopped. An empty folder yields an empty text,
    // and the next start then records again.
    for (const QString& name : ListFilesInFolder(folder, QStringLiteral("*.*")))
        text += folder + QLatin1Char('/') + name + Separator;
    if (!text.isEmpty())
        text.chop(1);
    form.settings.write(SnapshotKey, ScrambleText(form.ui, text, sampleKey()));
}

void LoadSampleFiles(FormContext& form)
{
    // A damaged or unreadable record throws here, so nothing is appended and the question below is
    // not asked.
    const QString text =
        UnscrambleText(form.ui, form.settings.read(SnapshotKey, QString()), sampleKey());
    if (!text.isEmpty()) {
        for (const QString& path : text.split(Separator)) {
            // A path is skipped when its file is gone or it is already listed, so loading twice
            // adds no duplicates.
            if (FileExists(path) && !IsInList(form.ListView1, path))
                form.ListView1.append(path);
        }
    }
    // The question comes after loading, even when nothing was appended.
    const MessageAnswer answer = form.ui.messageBox(
        QStringLiteral("Would you like this software to open the folder where these sample "
                       "files are stored (so that you can view them before working with them)?"),
        StyleYesNo);
    if (answer == AnswerYes)
        form.ui.openUrl(QUrl::fromLocalFile(ProgramFolder() + QStringLiteral("/Samples/")));
}

bool IsInList(const ImageListView& list, const QString& text)
{
    bool found = false;
    // Positions run from 1 to count(), as the list numbers its entries.
    for (int position = 1; position <= list.count(); ++position) {
        if (list.text(position) == text)
            found = true;
    }
    return found;
}

void PushButton6_Click(FormContext& form)
{
    StatementTrap trap(form.ui, QLatin1String(LocationTag::LoadSamples));
    trap.run(100, [&] { LoadSampleFiles(form); });
}
