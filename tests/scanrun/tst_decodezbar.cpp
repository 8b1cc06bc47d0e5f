// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FakeForm.h"
#include "FileHelpers.h"
#include "Fixtures.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "scanrun/BarcodeToolFiles.h"
#include "scanrun/CustomResource.h"
#include "scanrun/DecoderMethods.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const QString PlainSample = FixturePath("plain.webp");
// The trailing blank is the one DecodeZbar puts after each decoded text; every non-empty expected
// value in this file ends with it.
const QString PlainText = "http://www.quelmora.example/fixtures?plain=1 ";

// Gives the raw Shift_JIS bytes for a QR code in byte mode, so the decoder must spot that
// character set itself rather than receive UTF-8.
QByteArray shiftJis(const QString& text)
{
    QStringEncoder encoder("Shift_JIS");
    return encoder.encode(text);
}

// Returns the permission bits, including setuid, setgid and sticky through the 07777 mask, or -1
// when stat fails, so a missing file never matches a real mode such as 0700.
int modeOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 07777;
}
} // namespace

// Each test points TEMP at a new private folder inside work, and then checks that the scan leaves
// nothing there but the tool; cleanup restores the working folder that hostileNames changes.
class TestDecodeZbar : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir work;
    QString originalCwd = QDir::currentPath();
    // One counter numbers TEMP folders, QR images and image folders alike, so no two names within
    // a run collide.
    int folders = 0;

    // A fresh private folder as TEMP, holding the barcode tool as a scan
    // writes it before its loop.
    QString freshTemp(const QString& name = QString(), bool withTool = true)
    {
        // An empty name gives "tempN"; only the hostile TEMP row of hostileNames passes a name of
        // its own.
        const QString folder =
            work.filePath(name.isEmpty() ? QString("temp%1").arg(++folders) : name);
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            qFatal("cannot create %s", qPrintable(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        // TEMP is set before the tool is written, so TempFolder() below resolves to this folder,
        // as the 0700 check in toolResource confirms.
        qputenv("TEMP", QFile::encodeName(folder));
        // missingTool, fakeToolTemp and the slow-tool test pass false, because each wants either
        // no tool or a script of its own.
        if (withTool) {
            // Any boxes this writer collects are dropped with it; the scan under test gets a
            // FakeForm of its own.
            FakeUiServices ui;
            // toolResource asserts that the table holds exactly one entry, the tool at "/zbarimg".
            for (const BarcodeToolFile& file : BarcodeToolFiles)
                WriteResourceFile(ui, LoadCustomResource(file.resourceId),
                                  TempFolder() + file.literal, file.executable);
        }
        return folder;
    }

    static QStringList entriesOf(const QString& folder)
    {
        // Hidden and system entries are listed too, so a leftover result file or script whose name
        // starts with a dot still fails the "only zbarimg" checks.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    // A QR code holding exactly these bytes, in byte mode.
    QString qrImage(const QByteArray& data)
    {
        // The image goes in work, not in TEMP, so it never shows up in the TEMP listings.
        const QString path = work.filePath(QString("qr%1.png").arg(++folders));
        QProcess qrencode;
        // Given no text argument, qrencode reads the data from standard input; -8 forces 8-bit
        // mode, so the bytes reach the code unchanged.
        qrencode.start("qrencode", {"-8", "-s", "4", "-o", path});
        qrencode.write(data);
        // Closing the channel sends end of input; without it qrencode would keep waiting and
        // waitForFinished would run out its default 30 seconds.
        qrencode.closeWriteChannel();
        // A failure to start also ends here, so a machine without qrencode stops the whole run
        // rather than comparing against a missing image.
        if (!qrencode.waitForFinished() || qrencode.exitCode() != 0)
            qFatal("qrencode failed");
        return path;
    }

    // A stand-in tool that records its arguments and writes the given bytes.
    QString fakeToolTemp(const QByteArray& output)
    {
        // No real tool is written; the script below takes its place under the same name.
        const QString folder = freshTemp(QString(), false);
        // The output and argument files sit in work, so TEMP still holds only zbarimg afterwards,
        // as oddToolOutput checks.
        QFile out(work.filePath("fake-output"));
        out.open(QIODevice::WriteOnly);
        out.write(output);
        out.close();
        // printf writes each argument on a line of its own into fake-args, and cat then replays
        // the chosen bytes as the tool's output.
        const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" +
                                  QFile::encodeName(work.filePath("fake-args")) + "\"\ncat \"" +
                                  QFile::encodeName(out.fileName()) + "\"\n";
        QFile tool(folder + "/zbarimg");
        tool.open(QIODevice::WriteOnly);
        tool.write(script);
        tool.close();
        // Owner-only read, write and execute, the 0700 mode the real tool gets in toolResource.
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        return folder;
    }

private slots:
    // Runs after every test function; hostileNames moves into its image folder, and later tests
    // must not inherit that.
    void cleanup() { QDir::setCurrent(originalCwd); }

    void toolResource()
    {
        QCOMPARE(std::size(BarcodeToolFiles), size_t(1));
        QCOMPARE(BarcodeToolFiles[0].resourceId, 101);
        QCOMPARE(QString(BarcodeToolFiles[0].literal), QString("/zbarimg"));
        // Our own barcode tool, as built.
        QFile built(QStringLiteral(QUELMORA_BARCODE_TOOL));
        QVERIFY(built.open(QIODevice::ReadOnly));
        // The resource must match the built tool byte for byte; an unknown id such as 102 throws
        // AppError rather than returning empty data.
        QCOMPARE(LoadCustomResource(101), built.readAll());
        QVERIFY_THROWS_EXCEPTION(AppError, LoadCustomResource(102));

        const QString temp = freshTemp();
        QCOMPARE(modeOf(temp + "/zbarimg"), 0700);
    }

    void samples_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << PlainSample << PlainText;
        // Line breaks in the data come back as single blanks; the textOfQrCodes CR LF row traces
        // the same rule.
        QTest::newRow("CR LF in the data")
            << FixturePath("crlf.webp")
            << "Maren Lindqvist maren@quelmora.example +1-555-0142 https://www.quelmora.example ";
        QTest::newRow("Shift_JIS with half-width kana")
            << FixturePath("shift-jis.png")
            << "<ﾃﾞｻﾞｲﾝQR> モバイル http://www.quelmora.example/jp ";
        QTest::newRow("Kanji") << FixturePath("kanji.webp")
                               << "今度のバージョンでは文章の暗号化ができます。 ";
        QTest::newRow("UTF-8 Chinese") << FixturePath("chinese.png") << "MECARD:N:測試;; ";
        // The test's own source is not an image, so the result is empty, with no blank and no
        // message box.
        QTest::newRow("no code") << QFINDTESTDATA("tst_decodezbar.cpp") << "";
    }
    void samples()
    {
        QFETCH(QString, image);
        QFETCH(QString, expected);
        const QString temp = freshTemp();
        FakeForm<> f;
        // Beyond the text, each row checks that no box was shown and that the scan removed
        // everything it wrote to TEMP.
        QCOMPARE(DecodeZbar(f.form, image), expected);
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
    }

    // Byte data in the character sets QR codes meet in practice.
    void textOfQrCodes_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        // The rows trace the rewriting: CR LF and tab become a blank, a lone LF or CR stays, and
        // "QR-Code:" is dropped even in the middle of the text.
        QTest::newRow("ASCII") << QByteArray("Hello, World 123") << "Hello, World 123 ";
        QTest::newRow("French, UTF-8")
            << QString("Il était une fois").toUtf8() << "Il était une fois ";
        QTest::newRow("German, UTF-8") << QString("Märchen").toUtf8() << "Märchen ";
        QTest::newRow("Chinese, UTF-8")
            << QString("中文测试：二维码").toUtf8() << "中文测试：二维码 ";
        QTest::newRow("Japanese, UTF-8")
            << QString("日本語のテキスト").toUtf8() << "日本語のテキスト ";
        QTest::newRow("Japanese, Shift_JIS") << shiftJis("日本語のテキスト") << "日本語のテキスト ";
        // toLatin1 makes é the single byte 0xE9, which is not valid UTF-8; the expected text shows
        // it still comes back as é.
        QTest::newRow("French, ISO-8859-1") << QString("café").toLatin1() << "café ";
        QTest::newRow("CR LF") << QByteArray("line one\r\nline two") << "line one line two ";
        QTest::newRow("tab") << QByteArray("a\tb") << "a b ";
        QTest::newRow("lone LF stays") << QByteArray("a\nb") << "a\nb ";
        QTest::newRow("lone LF beside CR LF")
            << QByteArray("one\ntwo\r\nthree\n") << "one\ntwo three\n ";
        QTest::newRow("lone CR stays") << QByteArray("a\rb") << "a\rb ";
        QTest::newRow("QR-Code: inside the data")
            << QByteArray("see QR-Code:inside") << "see inside ";
    }
    void textOfQrCodes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        const QString temp = freshTemp();
        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, qrImage(data)), expected);
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
    }

    // Both texts, each followed by a blank, in the order the tool wrote them.
    void twoCodesInOneImage()
    {
        const QImage first(qrImage("alpha"));
        const QImage second(qrImage("beta"));
        // The two codes sit side by side with a 40-pixel gap; the height is the taller one's, and
        // the white fill covers the gap and the area below the shorter code.
        QImage both(first.width() + second.width() + 40, qMax(first.height(), second.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        {
            // The painter is scoped so that it finishes before save reads the image.
            QPainter painter(&both);
            painter.drawImage(0, 0, first);
            painter.drawImage(first.width() + 40, 0, second);
        }
        const QString image = work.filePath("two codes.png");
        QVERIFY(both.save(image));

        QProcess tool;
        // zbarimg from PATH is run once directly to learn the order it reports the two codes in,
        // since the expected text depends on that order.
        tool.start("zbarimg", {"--nodbus", "-q", image});
        QVERIFY(tool.waitForFinished());
        const QByteArray lines = tool.readAllStandardOutput();
        const QString expected = lines.startsWith("QR-Code:alpha") ? "alpha beta " : "beta alpha ";
        // Two newlines means both codes were found, each on a line of its own.
        QCOMPARE(lines.count('\n'), 2);

        freshTemp();
        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, image), expected);
    }

    // No name can change what the shell runs; each reaches the tool intact.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tempName");
        // An empty tempName gives a numbered TEMP folder; only the last row puts shell syntax in
        // the TEMP path as well.
        QTest::newRow("blanks") << "with  blanks.webp"
                                << "";
        QTest::newRow("single quote") << "it's.webp"
                                      << "";
        QTest::newRow("double quotes") << "say \"hi\".webp"
                                       << "";
        QTest::newRow("command substitution") << "$(touch pwned).webp"
                                              << "";
        QTest::newRow("backticks") << "`touch pwned`.webp"
                                   << "";
        QTest::newRow("semicolon") << "a; touch pwned; b.webp"
                                   << "";
        QTest::newRow("quote breakout") << "x'; touch pwned; echo '.webp"
                                        << "";
        QTest::newRow("percent") << "100%p %d %%.webp"
                                 << "";
        QTest::newRow("newline") << "line\nbreak; touch pwned.webp"
                                 << "";
        QTest::newRow("pipe and ampersand") << "a && touch pwned | cat &.webp"
                                            << "";
        QTest::newRow("backslash and dollar") << "c:\\x $HOME \\'.webp"
                                              << "";
        QTest::newRow("non-ASCII") << "Märchen 日本.webp"
                                   << "";
        QTest::newRow("leading dash") << "-d.webp"
                                      << "";
        QTest::newRow("hostile TEMP") << "plain.webp"
                                      << "temp 'q' $(touch pwned) `touch pwned`";
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, tempName);
        // The image sits alone in its own folder, which becomes the working folder, so a stray
        // relative "touch pwned" would create a file there and break the entriesOf check on it.
        const QString temp = freshTemp(tempName);
        const QString folder = work.filePath(QString("images%1").arg(++folders));
        QVERIFY(QDir().mkpath(folder));
        const QString image = folder + "/" + name;
        QVERIFY(QFile::copy(PlainSample, image));
        QVERIFY(QDir::setCurrent(folder));

        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, image), PlainText);
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(folder), QStringList{name});
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
    }

    // A name that is not valid UTF-8 cannot be held in the list's text: its
    // bad byte reads as U+FFFD, so the tool looks for another name and finds none.
    void nameNotValidUtf8()
    {
        const QString temp = freshTemp();
        // The raw 0xFF byte makes a name that is not valid UTF-8; the file is created through
        // POSIX calls so those exact bytes reach the file system.
        const QByteArray raw = QFile::encodeName(work.path()) + "/qr-\xff.webp";
        QFile source(PlainSample);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const QByteArray bytes = source.readAll();
        QCOMPARE(::write(fd, bytes.constData(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);

        const QString path = QFile::decodeName(raw);
        // This confirms the round trip really lost the byte before DecodeZbar is asked for the
        // file.
        QVERIFY(path.contains(QChar(0xFFFD)));
        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, path), QString());
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
        ::unlink(raw.constData());
    }

    void missingTool()
    {
        const QString temp = freshTemp(QString(), false);
        FakeForm<> f;
        // With no tool in TEMP the result is empty, no box is shown, and TEMP stays empty, so
        // nothing is written.
        QCOMPARE(DecodeZbar(f.form, PlainSample), QString());
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList());
    }

    // Output the real tool does not write for a QR code, through a stand-in.
    void oddToolOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("expected");
        // Output already in CR LF form comes out as "abc " as well.
        QTest::newRow("CR LF already") << QByteArray("QR-Code:abc\r\n") << "abc ";
        // zbarimg on Linux ends lines with LF alone: each is taken as a line end.
        QTest::newRow("LF line ends") << QByteArray("QR-Code:a\nb\n") << "a b ";
        QTest::newRow("other symbology keeps its prefix")
            << QByteArray("EAN-13:4006381333931\nQR-Code:x\n") << "EAN-13:4006381333931 x ";
        // "QR-Code:" goes at every place it appears, so "aQR-Code:b" gives "ab".
        QTest::newRow("every QR-Code: removed") << QByteArray("QR-Code:aQR-Code:b\n") << "ab ";
        // Exactly the text "empty file" yields an empty result, the same as no output at all.
        QTest::newRow("the text empty file") << QByteArray("empty file") << "";
        QTest::newRow("nothing") << QByteArray() << "";
        // Eight bytes: FF FE, then "a", "b" and LF as little-endian UTF-16; the mark stays as
        // U+FEFF at the front, and the LF becomes the closing blank.
        QTest::newRow("UTF-16 by the first byte, mark kept") << QByteArray("\xff\xfe"
                                                                           "a\0b\0\n\0",
                                                                           8)
                                                             << QString(QChar(0xFEFF)) + "ab ";
        QTest::newRow("neither UTF-8 nor Shift_JIS") << QByteArray("QR-Code:caf\xe9\n") << "café ";
    }
    void oddToolOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(QString, expected);
        const QString temp = fakeToolTemp(output);
        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, PlainSample), expected);
        QCOMPARE(f.ui.boxTexts(), QStringList());
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});

        // The tool gets the two options and the image, nothing else.
        QFile arguments(work.filePath("fake-args"));
        QVERIFY(arguments.open(QIODevice::ReadOnly));
        // With -Sqrcode.binary, zbarimg hands out the code's raw bytes, so working out the
        // character set falls to DecodeZbar; the image path is passed as a single argument.
        QCOMPARE(arguments.readAll(),
                 "--nodbus\n-Sqrcode.binary\n" + QFile::encodeName(PlainSample) + "\n");
    }

    void failingStepsAreReported_data()
    {
        QTest::addColumn<QString>("kind");
        // One entry per expected box, each the value its "at line" text must carry; an empty list
        // means no box at all.
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("TEMP names no folder") << "missing" << QList<int>{114};
        // The scan reports it where it writes the tool; here the tool is
        // missing: no box, nothing runs, nothing at the file system's root.
        QTest::newRow("no safe folder at all") << "unsafe" << QList<int>{};
    }
    void failingStepsAreReported()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, lines);
        QString perUser;
        if (kind == "missing") {
            // TEMP names a folder that does not exist, which the scan reports with one "Cannot
            // create" box.
            qputenv("TEMP", QFile::encodeName(work.filePath("no such folder")));
        } else {
            // Open to everyone, the private subfolder a planted link, and the
            // per-user folder to fall back on a link too.
            const QString shared = work.filePath("shared");
            QVERIFY(QDir().mkpath(shared));
            ::chmod(QFile::encodeName(shared).constData(), 01777);
            // The per-user subfolder name inside the shared folder is taken by a link that points
            // elsewhere.
            QFile::link(work.path(), shared + QString("/quelmora-%1").arg(::getuid()));
            qputenv("TEMP", QFile::encodeName(shared));
            // The per-user cache path is cleared and then replaced by a link as well, so neither
            // place to fall back on is a real private folder.
            perUser = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/tmp";
            QDir(perUser).removeRecursively();
            QVERIFY(QDir().mkpath(QFileInfo(perUser).path()));
            QVERIFY(QFile::link(work.path(), perUser));
        }
        FakeForm<> f;
        QCOMPARE(DecodeZbar(f.form, PlainSample), QString());
        // The box count must equal the list, so the "unsafe" row requires that no box appears at
        // all.
        QCOMPARE(f.ui.boxes.size(), lines.size());
        if (!lines.isEmpty())
            QVERIFY(f.ui.boxes[0].text.startsWith("Cannot create"));
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(f.ui.boxes[i].title, QString("Application Error"));
            QCOMPARE(f.ui.boxes[i].style, 48);
            QVERIFY2(f.ui.boxes[i].text.contains(
                         QString("\r\nin Tavrino2021/08/31.Form1.DecodeZbar at line %1\r\r")
                             .arg(lines[i])),
                     qPrintable(f.ui.boxes[i].text));
        }
        // Neither the result file nor a script may land at the file system's root.
        QVERIFY(!QFile::exists("/Result.dec"));
        QVERIFY(!QFile::exists("/zbar.sh"));
        // Removes only the link; the folder it points to belongs to work.
        if (!perUser.isEmpty())
            QFile::remove(perUser);
    }

    // A tool that runs past five seconds: the runner gets the bar's text,
    // its value rounded half to even, and the number of images.
    void slowToolWaitsOnTheBar()
    {
        const QString temp = freshTemp(QString(), false);
        QFile tool(temp + "/zbarimg");
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The script sleeps 5.5 seconds, past the five-second mark, so this test alone takes over
        // five seconds.
        tool.write("#!/bin/sh\nsleep 5.5\necho QR-Code:late\n");
        tool.close();
        tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        FakeForm<> f;
        for (int i = 0; i < 8; ++i)
            f.images.append(QString("/img/%1.png").arg(i));
        f.bar.setText("Processing: 1.png");
        f.bar.setValue(12.5);
        QString counterText;
        double valueAtCounter = -1;
        // Only the first bar text that shows the wait counter is kept, together with the bar value
        // at that moment.
        f.ui.onPump = [&] {
            if (counterText.isEmpty() && f.bar.text().contains("Please wait")) {
                counterText = f.bar.text();
                valueAtCounter = f.bar.value();
            }
        };
        QCOMPARE(DecodeZbar(f.form, PlainSample), QString("late "));
        QCOMPARE(counterText, QString("Processing: 1.png, Please wait.. 0"));
        QCOMPARE(valueAtCounter, 12.0);
        // Once the tool has finished, the bar shows its text from before the wait again.
        QCOMPARE(f.bar.text(), QString("Processing: 1.png"));
        QCOMPARE(entriesOf(temp), QStringList{"zbarimg"});
    }
};

QTEST_MAIN(TestDecodeZbar)
#include "tst_decodezbar.moc"
