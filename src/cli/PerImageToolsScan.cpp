// SPDX-License-Identifier: Apache-2.0
#include "PerImageToolsScan.h"

#include "ConsoleStatusLine.h"
#include "ConsoleUiServices.h"
#include "FileHelpers.h"
#include "InputSource.h"
#include "MemoryViews.h"
#include "MessageChannel.h"
#include "PathBytes.h"
#include "scanrun/RunLimits.h"
#include "scanrun/ScanRun.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>

namespace
{
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_begun = 0;

// The decoder methods' word on a tool that did not end well for an image:
// said on the message channel, and the image counts as an error.
class TroubleOnMessages : public ToolTrouble
{
public:
    explicit TroubleOnMessages(MessageChannel& messages) : m_messages(messages) {}
    void report(const QString& imagePath, const QString& what) override
    {
        m_messages.error(m_messages.shown(imagePath.toUtf8()) + QStringLiteral(": ") + what);
        m_images.insert(imagePath);
        ++m_count;
    }
    void taken(const QString& imagePath, const char* toolName, const QString& result) override
    {
        m_taken.insert(imagePath, {QString::fromLatin1(toolName), result});
    }
    void readerEnded(const QString& imagePath, int status) override
    {
        if (ReaderCouldNotLoad(status))
            m_notLoaded.insert(imagePath);
    }
    bool troubled(const QString& imagePath) const { return m_images.contains(imagePath); }
    // Whether the reader could not load the image at all (no image, cut
    // short, too large): such an image is unreadable, not one without a code.
    bool notLoaded(const QString& imagePath) const { return m_notLoaded.contains(imagePath); }
    // Which tool's result became the image's text, and that result.
    QPair<QString, QString> takenFrom(const QString& imagePath) const
    {
        return m_taken.value(imagePath);
    }
    int count() const { return m_count; }

private:
    MessageChannel& m_messages;
    QSet<QString> m_images;
    QSet<QString> m_notLoaded;
    QHash<QString, QPair<QString, QString>> m_taken;
    int m_count = 0;
};

// What a row of the scan run says about its image: a file not present and an
// image that did not decode stand by their full path (never their bare name,
// since every listed path is absolute), with the run's own texts.
ImageOutcome::Status StatusOfRow(const QString& name, const QString& text, const QString& path)
{
    if (name == path && text == ScanRun::NotFoundText)
        return ImageOutcome::Status::Missing;
    if (name == path && text == ScanRun::HintText)
        return ImageOutcome::Status::NoCode;
    return ImageOutcome::Status::Decoded;
}
} // namespace

bool StopPerImageToolsScan()
{
    g_stop = 1;
    return g_begun;
}

BatchEnd RunPerImageToolsScan(InputSource& source, ConsoleUiServices& ui, ConsoleStatusLine& bar,
                              MessageChannel& messages,
                              const std::function<bool(const ImageOutcome&)>& deliver,
                              BatchCounts& counts, int imageLimitSeconds)
{
    MemoryForm memory(ui);
    FormContext form = memory.with(bar);
    TroubleOnMessages trouble(messages);
    form.toolTrouble = &trouble;
    RunLimits limits;
    limits.toolSeconds = imageLimitSeconds;
    limits.stop = &g_stop;
    form.limits = &limits;
    QList<InputItem> items;
    InputItem item;
    while (source.next(item)) {
        if (!IsValidUtf8(item.path)) {
            messages.error(QStringLiteral("%1: a name that is not valid UTF-8 cannot be given to "
                                          "the per-image tools; scan it without "
                                          "--per-image-tools")
                               .arg(messages.shown(item.given)));
            ++counts.errors;
            continue;
        }
        items << item;
        memory.images.append(QString::fromUtf8(item.path));
    }
    if (items.isEmpty())
        return BatchEnd::Complete;

    // From here on a stop goes through the run, which removes its files.
    g_begun = 1;
    ScanRun run;
    run.PushButton2_Click(form);

    for (int i = 0; i < items.size(); ++i) {
        if (g_stop)
            return BatchEnd::Interrupted;
        ImageOutcome outcome;
        outcome.given = items[i].given;
        outcome.path = items[i].path;
        if (i + 1 <= memory.results.rowCount()) {
            const QString name = memory.results.cell(i + 1, 1);
            outcome.rowName = name.toUtf8();
            outcome.rowText = memory.results.cell(i + 1, 2);
            outcome.status = StatusOfRow(name, outcome.rowText, QString::fromUtf8(outcome.path));
            if (outcome.status == ImageOutcome::Status::NoCode &&
                trouble.troubled(QString::fromUtf8(outcome.path))) {
                outcome.status = ImageOutcome::Status::Error;
                outcome.error = QStringLiteral("a decoder did not end well");
            } else if (outcome.status == ImageOutcome::Status::NoCode &&
                       trouble.notLoaded(QString::fromUtf8(outcome.path))) {
                // With the reader's reason, as --window-rows gives it.
                outcome.status = ImageOutcome::Status::Unreadable;
                outcome.error = ReasonNotLoaded(outcome.path);
                messages.error(QStringLiteral("%1: cannot be read: %2")
                                   .arg(messages.shown(outcome.given), outcome.error));
            }
        } else {
            // A row the run could not append (reported already).
            outcome.status = ImageOutcome::Status::Error;
            SetScanRow(outcome, QString());
        }
        if (outcome.status == ImageOutcome::Status::Missing)
            messages.error(MissingFileMessage(messages.shown(outcome.given), outcome.path));
        if (outcome.status == ImageOutcome::Status::Decoded) {
            const auto [decoder, result] = trouble.takenFrom(QString::fromUtf8(outcome.path));
            outcome.decoder = decoder;
            // As exact as the tools' result files are: the barcode tool's LF
            // reads as CR LF there, and the reader joins codes with CR LF.
            if (decoder == QLatin1String("zbar"))
                outcome.symbols = ZbarSymbols(result.toUtf8().replace("\r\n", "\n"));
            else if (decoder == QLatin1String("reader"))
                outcome.symbols = ReaderSymbols(result);
        }
        ++counts.images;
        switch (outcome.status) {
        case ImageOutcome::Status::Decoded:
            ++counts.decoded;
            break;
        case ImageOutcome::Status::NoCode:
            ++counts.noCode;
            break;
        case ImageOutcome::Status::Missing:
        case ImageOutcome::Status::Unreadable:
            ++counts.missing;
            break;
        case ImageOutcome::Status::Error:
            ++counts.errors;
            break;
        }
        if (!deliver(outcome))
            return BatchEnd::OutputFailed;
    }
    counts.decoderFailures += trouble.count();
    return g_stop ? BatchEnd::Interrupted : BatchEnd::Complete;
}
