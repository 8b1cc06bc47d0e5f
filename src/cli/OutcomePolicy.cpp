// SPDX-License-Identifier: Apache-2.0
#include "OutcomePolicy.h"

#include "BatchMessages.h"
#include "ReaderExitCodes.h"
#include "scanrun/ToolResultText.h"
#include "scanrun/ToolStatus.h"

namespace
{
// Sets the outcome's identity and status and marks the step to be delivered, while keeping the
// messages, counters and failure already gathered in step.
OutcomeStep Deliver(const ImageInFlight& image, OutcomeStep step, ImageOutcome::Status status)
{
    step.next = OutcomeStep::Next::Deliver;
    step.outcome.given = image.given;
    step.outcome.path = image.path;
    step.outcome.status = status;
    return step;
}

// The decoder methods' word on a status that is neither a success nor a
// plain "nothing decoded".
void NoteTrouble(const ImageInFlight& image, const ToolStatusRules& rules, int status,
                 OutcomeStep& step)
{
    // An empty text means the status is a success or a plain "nothing decoded", which is counted
    // as neither a failure nor a message.
    const QString trouble = ToolTroubleText(rules, status);
    if (trouble.isEmpty())
        return;
    step.messages << BatchMessages::Trouble(image.shownName, trouble);
    ++step.decoderFailures;
    // step.failure is replaced by the status text, overwriting the earlier failure that
    // OutcomeOfReply() copied in.
    step.failure = QStringLiteral("the decoder's status was %1").arg(status);
}

// Not an image at all (or one the loaders refuse): no "no code".
void MarkUnreadable(const ImageInFlight& image, const QString& reason, OutcomeStep& step)
{
    step.outcome.status = ImageOutcome::Status::Unreadable;
    step.outcome.error = reason.trimmed();
    // A leading "QRCode: " (8 characters) is dropped: "QRCode: bad header" becomes "bad header".
    if (step.outcome.error.startsWith(QLatin1String("QRCode: ")))
        step.outcome.error.remove(0, 8);
    if (step.outcome.error.isEmpty())
        step.outcome.error = QStringLiteral("not an image that can be read");
    step.messages << BatchMessages::CannotBeRead(image.shownName, step.outcome.error);
}

OutcomeStep OfZbar(const ImageInFlight& image, const WorkerProtocol::ZbarReply& zbar,
                   OutcomeStep step)
{
    const QByteArray output = QByteArray::fromStdString(zbar.output);
    NoteTrouble(image, BarcodeToolStatus, zbar.status, step);
    // No zbar output sends no new request; the outcome waits for the reader's reply.
    if (output.isEmpty()) {
        // The worker goes on with the reader's way, with a limit of its own.
        step.next = OutcomeStep::Next::AwaitReader;
        return step;
    }
    const QString text = ZbarResultText(zbar.status, output);
    // zbar printed something that the window's rules give no text for, so the reader is asked
    // explicitly.
    if (text.isEmpty()) {
        // An output the window's rules do not take: the reader's way.
        step.next = OutcomeStep::Next::Ask;
        step.step = WorkerProtocol::Reader;
        return step;
    }
    step = Deliver(image, std::move(step), ImageOutcome::Status::Decoded);
    // An earlier failure stays in the row's error even when zbar decoded the image.
    step.outcome.error = image.failure;
    step.outcome.decoder = QStringLiteral("zbar");
    step.outcome.symbols = ZbarSymbols(output);
    SetScanRow(step.outcome, text);
    return step;
}

OutcomeStep OfReader(const ImageInFlight& image, const WorkerProtocol::ReaderReply& reader,
                     OutcomeStep step)
{
    NoteTrouble(image, ReaderStatus, reader.status, step);
    const QString text = ReaderResultText(reader.status, QByteArray::fromStdString(reader.text));
    // The outcome starts as NoCode and is then raised to Decoded, Unreadable or Error below.
    step = Deliver(image, std::move(step), ImageOutcome::Status::NoCode);
    // The failure before this answer; a trouble in it makes the status one.
    step.outcome.error = image.failure;
    if (!text.isEmpty()) {
        step.outcome.status = ImageOutcome::Status::Decoded;
        step.outcome.decoder = QStringLiteral("reader");
        for (const std::string& symbol : reader.symbols)
            step.outcome.symbols << QString::fromStdString(symbol);
        // When the reply lists no symbols, they are derived from the reader's text instead.
        if (step.outcome.symbols.isEmpty())
            step.outcome.symbols = ReaderSymbols(text);
    } else if (ReaderCouldNotLoad(reader.status)) {
        MarkUnreadable(image, QString::fromStdString(reader.error), step);
    } else if (!step.failure.isEmpty()) {
        step.outcome.status = ImageOutcome::Status::Error;
    }
    SetScanRow(step.outcome, text);
    return step;
}

OutcomeStep OfQrFirst(const ImageInFlight& image, const WorkerProtocol::QrFirstReply& answer,
                      OutcomeStep step)
{
    // The worker's statuses are QRCode's.
    step = Deliver(image, std::move(step), ImageOutcome::Status::NoCode);
    ImageOutcome& outcome = step.outcome;
    outcome.error = image.failure;
    const QString leftOut = QString::fromStdString(answer.leftOut);
    // A Decoded status with an empty code list still falls through to the no-code path.
    if (answer.status == reader::ExitDecoded && !answer.codes.empty()) {
        outcome.status = ImageOutcome::Status::Decoded;
        outcome.decoder = QLatin1String(answer.decoder.data(), qsizetype(answer.decoder.size()));
        // zbar hands over the raw bytes; the other decoders UTF-8 text.
        for (const std::string& code : answer.codes)
            outcome.symbols << (answer.decoder == "zbar"
                                    ? DecodeToolBytes(QByteArray::fromStdString(code))
                                    : QString::fromStdString(code));
        outcome.codes = answer.details;
        if (!leftOut.isEmpty())
            outcome.error = leftOut;
        SetScanRow(outcome, OneLineText(outcome.symbols));
        return step;
    }
    QString reason = QString::fromLocal8Bit(answer.error.data(), qsizetype(answer.error.size()));
    if (!leftOut.isEmpty())
        reason += (reason.isEmpty() ? QString() : QStringLiteral("; ")) + leftOut;
    if (ReaderCouldNotLoad(answer.status)) {
        MarkUnreadable(image, reason, step);
    } else if (answer.status != reader::ExitNothingFound || !leftOut.isEmpty()) {
        // What the bounds left unread may have held the code: said too.
        outcome.error = reason;
    }
    SetScanRow(outcome, QString());
    return step;
}

OutcomeStep Failed(const ImageInFlight& image, OutcomeStep step, const QString& error)
{
    step = Deliver(image, std::move(step), ImageOutcome::Status::Error);
    step.outcome.error = error;
    SetScanRow(step.outcome, QString());
    return step;
}
} // namespace

OutcomeStep OutcomeOfReply(const ImageInFlight& image, const WorkerProtocol::Reply& reply)
{
    OutcomeStep step;
    // The earlier failure seeds the step, so the handlers below can see it and can add to or
    // replace it.
    step.failure = image.failure;
    switch (reply.kind) {
    case WorkerProtocol::Reply::Kind::Unreadable: {
        const QString reason = QString::fromLocal8Bit(reply.unreadable.reason.data(),
                                                      qsizetype(reply.unreadable.reason.size()));
        step.messages << BatchMessages::CannotBeRead(image.shownName, reason);
        step = Deliver(image, std::move(step), ImageOutcome::Status::Unreadable);
        step.outcome.error = reason;
        SetScanRow(step.outcome, QString());
        return step;
    }
    case WorkerProtocol::Reply::Kind::Zbar:
        return OfZbar(image, reply.zbar, std::move(step));
    case WorkerProtocol::Reply::Kind::Reader:
        return OfReader(image, reply.reader, std::move(step));
    case WorkerProtocol::Reply::Kind::QrFirst:
        return OfQrFirst(image, reply.qrFirst, std::move(step));
    case WorkerProtocol::Reply::Kind::CutShort: {
        const QString error = QStringLiteral("the decoding worker's answer was cut short");
        ++step.decoderFailures;
        step.messages << BatchMessages::Trouble(image.shownName, error);
        return Failed(image, std::move(step), error);
    }
    case WorkerProtocol::Reply::Kind::Other:
        break;
    }
    // An unexpected reply kind returns the step with only its failure filled in.
    return step; // not an answer this program asks for
}

OutcomeStep OutcomeOfWorkerFailure(const ImageInFlight& image, const QString& reason, bool crashed)
{
    OutcomeStep step;
    step.failure = image.failure;
    // Only a crash of the first QR request is retried, as QrFirstWithoutMicro; a crash of that
    // retry falls through to the failure below.
    if (image.step == WorkerProtocol::QrFirst && crashed) {
        // The decoders end the aborts zxing-cpp's Micro QR search is known
        // for themselves; should another crash come from that search, the
        // image is read once more without it. Only a second crash is
        // reported.
        step.next = OutcomeStep::Next::Ask;
        step.step = WorkerProtocol::QrFirstWithoutMicro;
        return step;
    }
    ++step.decoderFailures;
    const QString& name = image.shownName;
    if (image.step == WorkerProtocol::QrFirst ||
        image.step == WorkerProtocol::QrFirstWithoutMicro) {
        step.messages
            << QStringLiteral("%1: the QR decoder %2; counted as not decoded").arg(name, reason);
        return Failed(image, std::move(step), QStringLiteral("the QR decoder ") + reason);
    }
    // A barcode-step failure is not yet final: it is recorded in step.failure and the reader is
    // asked, as the window does.
    if (!image.inReader && image.step != WorkerProtocol::Reader) {
        // As in the window: the barcode tool gave nothing, so the reader reads.
        step.messages << QStringLiteral("%1: the barcode decoder %2; the QR reader tries it")
                             .arg(name, reason);
        step.next = OutcomeStep::Next::Ask;
        step.step = WorkerProtocol::Reader;
        step.failure = QStringLiteral("the barcode decoder ") + reason;
        return step;
    }
    step.messages
        << QStringLiteral("%1: the QR reader %2; counted as not decoded").arg(name, reason);
    // An earlier failure, such as the barcode decoder's, precedes the reader's in the error,
    // joined by "; ".
    return Failed(image, std::move(step),
                  (image.failure.isEmpty() ? QString() : image.failure + QStringLiteral("; ")) +
                      QStringLiteral("the QR reader ") + reason);
}
