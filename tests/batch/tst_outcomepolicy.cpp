// SPDX-License-Identifier: Apache-2.0
// The batch engine's rules from a worker's reply, or its failure, to an
// image's row, status and messages. Replies go through the wire coding, as
// they come from a worker.
#include "OutcomePolicy.h"
#include "scanrun/ScanRun.h"

#include <QTest>

using namespace WorkerProtocol;
using Next = OutcomeStep::Next;
using Status = ImageOutcome::Status;

// The enums must be known metatypes to serve as QTest data columns and in QFETCH and QTEST.
Q_DECLARE_METATYPE(OutcomeStep::Next)
Q_DECLARE_METATYPE(ImageOutcome::Status)
Q_DECLARE_METATYPE(WorkerProtocol::Step)

namespace
{
// A tab in the path checks escaping: the shown name carries a backslash and t where the path has
// the tab.
const QByteArray Path = "/scans/a\tb.png";
const QString Shown = QStringLiteral("a\\tb.png");

// Builds the image a reply belongs to: the step that was asked, any failure carried from an
// earlier decoder, and whether the reader was already running.
ImageInFlight Image(Step step, const QString& failure = QString(), bool inReader = false)
{
    return ImageInFlight{"a\tb.png", Path, Shown, step, failure, inReader};
}

QrFirstReply QrAnswer(int status, std::vector<std::string> codes, const std::string& decoder,
                      const std::string& error = {}, const std::string& leftOut = {})
{
    // Each code gets a record whose bytes and text are the code itself, with the decoder's name
    // and version 1.
    QrFirstReply reply;
    reply.status = status;
    reply.decoder = decoder;
    reply.error = error;
    reply.leftOut = leftOut;
    for (const std::string& code : codes) {
        DecodedCode details;
        details.bytes = details.text = code;
        details.decoder = decoder;
        details.version = 1;
        reply.details.push_back(details);
    }
    // Moved only after the loop, because the loop still reads the codes.
    reply.codes = std::move(codes);
    return reply;
}
} // namespace

class OutcomePolicyTest : public QObject
{
    Q_OBJECT

private slots:
    // Replies are checked as bytes decoded from the wire, while worker failures skip the wire
    // entirely.
    void reply_data();
    void reply();
    void workerFailure_data();
    void workerFailure();
};

void OutcomePolicyTest::reply_data()
{
    // Held as an int and cast back to Step when fetched; askStep is read only when the next step
    // is Ask.
    QTest::addColumn<int>("step"); // WorkerProtocol::Step
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Next>("next");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("rowName");
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("askStep");
    // The failure text the step hands on to the next decoder, empty when nothing is carried.
    QTest::addColumn<QString>("failureAfter");

    // The row text every expected row without a code shows.
    const QString hint = ScanRun::HintText;
    const QByteArray name = "a\tb.png";
    // Turns Encode's std::string into the QByteArray the payload column holds, keeping any
    // embedded bytes.
    const auto bytes = [](const std::string& s) { return QByteArray::fromStdString(s); };

    // The QR-first engine.
    QTest::newRow("qr: two codes, one line")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(0, {"a\tb", "c\\d"}, "zxing")))
        << Next::Deliver << Status::Decoded << "zxing" << name << "a\\tb \\| c\\\\d"
        << QStringList{"a\tb", "c\\d"} << QString() << QStringList() << 0 << 0 << QString();
    // Not UTF-8, not Shift_JIS: ISO-8859-1, as the barcode tool's rows read it.
    QTest::newRow("qr: zbar's raw bytes read as the tool's text")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(0, {"caf\xE9"}, "zbar")))
        << Next::Deliver << Status::Decoded << "zbar" << name << QString::fromUtf8("caf\xC3\xA9")
        << QStringList{QString::fromUtf8("caf\xC3\xA9")} << QString() << QStringList() << 0 << 0
        << QString();
    // Pages left out go into the error field while the row stays Decoded.
    QTest::newRow("qr: decoded, pages left out")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(0, {"x"}, "reader", "", "page 3")))
        << Next::Deliver << Status::Decoded << "reader" << name << "x" << QStringList{"x"}
        << "page 3" << QStringList() << 0 << 0 << QString();
    // Rows without a code show the full path and the hint instead of the given name.
    QTest::newRow("qr: nothing found")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(1, {}, ""))) << Next::Deliver
        << Status::NoCode << QString() << Path << hint << QStringList() << QString()
        << QStringList() << 0 << 0 << QString();
    QTest::newRow("qr: nothing found, pages left out")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(1, {}, "", "", "frames 2-9")))
        << Next::Deliver << Status::NoCode << QString() << Path << hint << QStringList()
        << "frames 2-9" << QStringList() << 0 << 0 << QString();
    // Status 3: the expected reason drops the leading "QRCode: " and the final newline of the
    // worker's error.
    QTest::newRow("qr: no image")
        << int(QrFirst) << QString()
        << bytes(Encode(QrAnswer(3, {}, "", "QRCode: not a PNG, JPEG, ... image\n")))
        << Next::Deliver << Status::Unreadable << QString() << Path << hint << QStringList()
        << "not a PNG, JPEG, ... image"
        << QStringList{Shown + ": cannot be read: not a PNG, JPEG, ... image"} << 0 << 0
        << QString();
    // With status 4 and an empty error, a fixed reason stands in the row and the message.
    QTest::newRow("qr: too large, no reason given")
        << int(QrFirstWithoutMicro) << QString() << bytes(Encode(QrAnswer(4, {}, "")))
        << Next::Deliver << Status::Unreadable << QString() << Path << hint << QStringList()
        << "not an image that can be read"
        << QStringList{Shown + ": cannot be read: not an image that can be read"} << 0 << 0
        << QString();
    // Three bytes chopped from a good reply make it unreadable: an Error row and one decoder
    // failure.
    QTest::newRow("qr: cut short")
        << int(QrFirst) << QString() << bytes(Encode(QrAnswer(0, {"x"}, "zxing"))).chopped(3)
        << Next::Deliver << Status::Error << QString() << Path << hint << QStringList()
        << "the decoding worker's answer was cut short"
        << QStringList{Shown + ": the decoding worker's answer was cut short"} << 1 << 0
        << QString();
    QTest::newRow("file not readable")
        << int(QrFirst) << QString() << bytes(Encode(UnreadableReply{"Permission denied"}))
        << Next::Deliver << Status::Unreadable << QString() << Path << hint << QStringList()
        << "Permission denied" << QStringList{Shown + ": cannot be read: Permission denied"} << 0
        << 0 << QString();
    // A payload of no known reply kind is ignored, with no row, message or failure.
    QTest::newRow("no reply this program asks for")
        << int(QrFirst) << QString() << QByteArray("X123") << Next::Ignore << Status::NoCode
        << QString() << QByteArray() << QString() << QStringList() << QString() << QStringList()
        << 0 << 0 << QString();

    // The window's rows: zbar, then the reader.
    QTest::newRow("zbar: wrote nothing, the reader goes on")
        << int(Both) << QString() << bytes(Encode(ZbarReply{4, ""})) << Next::AwaitReader
        << Status::NoCode << QString() << QByteArray() << QString() << QStringList() << QString()
        << QStringList() << 0 << 0 << QString();
    // The row text drops the QR-Code: prefix but keeps other symbol types, and each line break
    // becomes a space; the symbols hold the bare values.
    QTest::newRow("zbar: two symbols in one line")
        << int(Both) << QString() << bytes(Encode(ZbarReply{0, "QR-Code:ab\r\nEAN-8:1234\r\n"}))
        << Next::Deliver << Status::Decoded << "zbar" << name << "ab EAN-8:1234 "
        << QStringList{"ab", "1234"} << QString() << QStringList() << 0 << 0 << QString();
    // A non-zero zbar status with output discards that output, asks the reader next and carries
    // the status as the failure.
    QTest::newRow("zbar: failed with output: trouble, then the reader")
        << int(Both) << QString() << bytes(Encode(ZbarReply{2, "QR-Code:ab"})) << Next::Ask
        << Status::NoCode << QString() << QByteArray() << QString() << QStringList() << QString()
        << QStringList{Shown + ": the barcode tool failed with exit status 2; its result is not "
                               "used"}
        << 1 << int(Reader) << "the decoder's status was 2";
    QTest::newRow("reader: decoded")
        << int(Reader) << QString()
        << bytes(Encode(ReaderReply{0, "one\r\ntwo", "", {"one", "two"}})) << Next::Deliver
        << Status::Decoded << "reader" << name << "one\r\ntwo" << QStringList{"one", "two"}
        << QString() << QStringList() << 0 << 0 << QString();
    // An empty reader reply after a carried failure becomes an Error row whose error is that
    // failure.
    QTest::newRow("reader: nothing, after the barcode decoder failed")
        << int(Reader) << "the barcode decoder crashed" << bytes(Encode(ReaderReply{1, "", "", {}}))
        << Next::Deliver << Status::Error << QString() << Path << hint << QStringList()
        << "the barcode decoder crashed" << QStringList() << 0 << 0
        << "the barcode decoder crashed";
    QTest::newRow("reader: nothing")
        << int(Both) << QString() << bytes(Encode(ReaderReply{1, "", "", {}})) << Next::Deliver
        << Status::NoCode << QString() << Path << hint << QStringList() << QString()
        << QStringList() << 0 << 0 << QString();
    // A status outside the reader's known ones is an Error with one failure counted.
    QTest::newRow("reader: a status it never gives")
        << int(Reader) << QString() << bytes(Encode(ReaderReply{7, "x", "", {}})) << Next::Deliver
        << Status::Error << QString() << Path << hint << QStringList() << QString()
        << QStringList{Shown + ": the QR reader failed with exit status 7; its result is not used"}
        << 1 << 0 << "the decoder's status was 7";
    // A hand-built reply whose stated text length runs past the bytes present.
    QTest::newRow("reader: text length past the reply")
        << int(Reader) << QString() << QByteArray("R\0\0\0\0\xff\xff\0\0abc", 12) << Next::Deliver
        << Status::Error << QString() << Path << hint << QStringList()
        << "the decoding worker's answer was cut short"
        << QStringList{Shown + ": the decoding worker's answer was cut short"} << 1 << 0
        << QString();
}

void OutcomePolicyTest::reply()
{
    QFETCH(int, step);
    QFETCH(QString, failure);
    QFETCH(QByteArray, payload);
    const OutcomeStep got =
        OutcomeOfReply(Image(Step(step), failure), Decode(payload.toStdString()));
    QTEST(got.next, "next");
    QTEST(got.messages, "messages");
    QTEST(got.decoderFailures, "failures");
    QTEST(got.failure, "failureAfter");
    if (got.next == Next::Ask)
        QTEST(int(got.step), "askStep");
    // Only a delivered step has an outcome to check.
    if (got.next != Next::Deliver)
        return;
    QCOMPARE(got.outcome.given, QByteArray("a\tb.png"));
    QCOMPARE(got.outcome.path, Path);
    QTEST(got.outcome.status, "status");
    QTEST(got.outcome.decoder, "decoder");
    QTEST(got.outcome.rowName, "rowName");
    QTEST(got.outcome.rowText, "rowText");
    QTEST(got.outcome.symbols, "symbols");
    QTEST(got.outcome.error, "error");
    // Each code's record goes with the codes of the QR-first engine only.
    if (payload.startsWith('Q') && got.outcome.status == Status::Decoded)
        QCOMPARE(got.outcome.codes.size(), size_t(got.outcome.symbols.size()));
    else
        QVERIFY(got.outcome.codes.empty());
}

void OutcomePolicyTest::workerFailure_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("inReader");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<Next>("next");
    QTest::addColumn<int>("askStep");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("failures");

    // These must match the reasons workerFailure builds from the crashed flag.
    const QString crash = QStringLiteral("crashed (Segmentation fault)");
    const QString late = QStringLiteral("did not finish within 5 s");
    // The first QR-first crash retries without Micro QR, with no message and no failure counted,
    // and carries the failure column's empty text.
    QTest::newRow("qr crash: again without Micro QR, quietly")
        << int(QrFirst) << false << QString() << true << Next::Ask << int(QrFirstWithoutMicro)
        << QString() << QStringList() << 0;
    // Running too long is not retried: it is delivered as an Error counted as not decoded.
    QTest::newRow("qr too slow") << int(QrFirst) << false << QString() << false << Next::Deliver
                                 << 0 << "the QR decoder " + late
                                 << QStringList{Shown + ": the QR decoder " + late +
                                                "; counted as not decoded"}
                                 << 1;
    QTest::newRow("qr crash without Micro QR")
        << int(QrFirstWithoutMicro) << false << QString() << true << Next::Deliver << 0
        << "the QR decoder " + crash
        << QStringList{Shown + ": the QR decoder " + crash + "; counted as not decoded"} << 1;
    QTest::newRow("barcode decoder crash: the reader tries it")
        << int(Both) << false << QString() << true << Next::Ask << int(Reader)
        << "the barcode decoder " + crash
        << QStringList{Shown + ": the barcode decoder " + crash + "; the QR reader tries it"} << 1;
    // With the reader already running, a crash is the reader's and ends the image.
    QTest::newRow("reader crash after zbar's answer")
        << int(Both) << true << QString() << true << Next::Deliver << 0 << "the QR reader " + crash
        << QStringList{Shown + ": the QR reader " + crash + "; counted as not decoded"} << 1;
    // A carried failure is joined to the new reason with a semicolon in the row's error, while the
    // message names only the new reason.
    QTest::newRow("reader too slow after the barcode decoder crashed")
        << int(Reader) << false << "the barcode decoder " + crash << false << Next::Deliver << 0
        << "the barcode decoder " + crash + "; the QR reader " + late
        << QStringList{Shown + ": the QR reader " + late + "; counted as not decoded"} << 1;
}

void OutcomePolicyTest::workerFailure()
{
    QFETCH(int, step);
    QFETCH(bool, inReader);
    QFETCH(QString, failure);
    QFETCH(bool, crashed);
    // The reason text follows the crashed flag, so the data rows need only the flag.
    const QString reason = crashed ? QStringLiteral("crashed (Segmentation fault)")
                                   : QStringLiteral("did not finish within 5 s");
    const OutcomeStep got =
        OutcomeOfWorkerFailure(Image(Step(step), failure, inReader), reason, crashed);
    QTEST(got.next, "next");
    QTEST(got.messages, "messages");
    QTEST(got.decoderFailures, "failures");
    if (got.next == Next::Ask) {
        QTEST(int(got.step), "askStep");
        // A QR-first retry is expected to carry the failure column; any other Ask carries the
        // error column as its failure.
        QTEST(got.failure, step == int(QrFirst) ? "failure" : "error");
        return;
    }
    // Every delivered worker failure is expected as an Error row with the full path and the hint.
    QCOMPARE(got.outcome.status, Status::Error);
    QCOMPARE(got.outcome.rowName, Path);
    QCOMPARE(got.outcome.rowText, ScanRun::HintText);
    QTEST(got.outcome.error, "error");
}

// The policy needs no windows, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(OutcomePolicyTest)
#include "tst_outcomepolicy.moc"
