// SPDX-License-Identifier: Apache-2.0
#include "AppError.h"
#include "FormFixture.h"
#include "LocationTags.h"
#include "ProgramPaths.h"
#include "TestEnvironment.h"
#include "TreeFixture.h"
#include "imagelist/AddFilesButton.h"
#include "imagelist/ImageListControl.h"
#include "imagelist/ImageListEvents.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>

namespace
{
// Qt Test cases for the image list's editing handlers: adding pictures through the file dialog,
// dragging files and folders onto the list, removing entries, and reordering entries by dragging
// them with the mouse. Each case builds a fake form, calls the free handler functions directly,
// and then checks the list entries, the recorded message boxes and the pointer state. Several
// handlers refuse to act while the pointer shows the hourglass, and the cases set the pointer
// before each call to test this. The drag cases point the program folder at temporary folders, so
// cleanup resets it after every test.
const QString TooMany = "You've selected too many files to add.\r\rPlease try adding via the "
                        "\"Add All\" button.";

// Returns a heap-allocated QMimeData that the caller owns; the drop tests wrap it in unique_ptr.
// Each path becomes a file URL, which the drop handlers read back as a local path.
QMimeData* filesData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}
} // namespace

// Each private slot is a Qt Test function. A slot ending in _data supplies rows that the matching
// test reads with QFETCH. env is constructed with the test object and lasts for the whole run.
class TestImageListEdits : public QObject
{
    Q_OBJECT
    TestEnvironment env;

private slots:
    // Runs after every test function. dragEntryDown and dragEdgeCases change the program folder,
    // and without this reset a later test could still find their drag.ico.
    void cleanup() { SetProgramFolder(QString()); }

    // The dialog is set up afresh before each showing, also when the save
    // dialog left a name in it.
    void addFilesDialogSettings()
    {
        TestForm t;
        // The preset FileName stands for a name left behind by the save dialog; the check on
        // initialName shows it is not passed on.
        t.dialog.FileName = "results.txt";
        t.dialog.Flags = 2;
        t.ui.openAnswers << QStringList({"/nowhere/typed name.png"});
        PushButton1_Click(t.form);
        // 2621953 has the bit with value 2 clear, so the preset Flags value is replaced, not
        // combined with the new flags.
        QCOMPARE(t.dialog.Flags, 2621953L);
        QCOMPARE(t.dialog.DialogTitle,
                 QString("Add File(s) - Hold Ctrl or Shift to select multiple files"));
        QCOMPARE(t.dialog.Filter,
                 QString("All Pictures (*.bmp;*.jpg;*.gif;*.png)|*.bmp;*.jpg;*.gif;*.png"));
        QCOMPARE(t.dialog.MaxFileSize, 30000);
        QCOMPARE(t.ui.dialogRequests.size(), 1);
        const FileDialogRequest& request = t.ui.dialogRequests.first();
        QCOMPARE(request.initialName, QString());
        QVERIFY(request.multiSelect);
        // The Qt filter keeps only the part before the pipe, with the semicolons turned into
        // spaces.
        QCOMPARE(request.qtFilter, QString("All Pictures (*.bmp *.jpg *.gif *.png)"));
        // A file that does not exist is added all the same.
        QCOMPARE(t.images.entries(), QStringList({"/nowhere/typed name.png"}));
    }

    void addFiles_data()
    {
        QTest::addColumn<QList<QStringList>>("choices");
        QTest::addColumn<QStringList>("expected");
        // An empty answer is what a cancelled dialog returns: nothing is added and no box is
        // shown.
        QTest::newRow("cancelled") << QList<QStringList>{{}} << QStringList();
        QTest::newRow("one file, path unchanged")
            << QList<QStringList>{{"/home/u/a  b%p$.png"}} << QStringList({"/home/u/a  b%p$.png"});
        QTest::newRow("three files in a folder")
            << QList<QStringList>{{"/home/u/c.png", "/home/u/a.png", "/home/u/b.png"}}
            << QStringList({"/home/u/c.png", "/home/u/a.png", "/home/u/b.png"});
        QTest::newRow("three files in the top folder")
            << QList<QStringList>{{"/a.png", "/b.png", "/c.png"}}
            << QStringList({"/a.png", "/b.png", "/c.png"});
        // Each click uses the next queued answer in turn, and the list accepts a path that is
        // already in it.
        QTest::newRow("same file in two uses")
            << QList<QStringList>{{"/home/u/a.png"}, {"/home/u/a.png"}}
            << QStringList({"/home/u/a.png", "/home/u/a.png"});
    }
    void addFiles()
    {
        QFETCH(QList<QStringList>, choices);
        QFETCH(QStringList, expected);
        TestForm t;
        for (const QStringList& choice : choices) {
            // The answer has to be queued before the click that opens the dialog uses it.
            t.ui.openAnswers << choice;
            PushButton1_Click(t.form);
        }
        QCOMPARE(t.images.entries(), expected);
        QVERIFY(t.ui.boxes.isEmpty());
    }

    // Folder, NUL and names over 30000 characters: the two-line message,
    // nothing added; just under the limit everything is added.
    void tooManyFiles_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("fits");
        QTest::newRow("30000 characters") << 0 << true;
        QTest::newRow("30001 characters") << 1 << false;
    }
    void tooManyFiles()
    {
        QFETCH(int, extra);
        QFETCH(bool, fits);
        // "/pics" + 300 times (NUL + 95-character name) = 5 + 28800; one long
        // last name brings the text to 30000 + extra.
        QStringList chosen;
        for (int i = 0; i < 300; ++i)
            chosen << QString("/pics/%1.png").arg(i, 91, 10, QChar('0'));
        // Each of the 300 names has 6 + 91 + 4 = 101 characters; without "/pics" that leaves 95,
        // plus one NUL makes 96. With extra 0: rest = 30000 - 5 - 28800 - 1 = 1194, so the last
        // name is 1190 'z' plus ".png" and follows one more NUL, giving a total of exactly 30000.
        const int rest = 30000 - 5 - 300 * 96 - 1 + extra;
        chosen << "/pics/" + QString(rest - 4, 'z') + ".png";
        TestForm t;
        // The message box must take its title from the application title, so a distinct title is
        // set here.
        t.ui.setApplicationTitle("Quelmora title");
        t.ui.openAnswers << chosen;
        PushButton1_Click(t.form);
        if (fits) {
            QCOMPARE(t.images.count(), 301);
            QVERIFY(t.ui.boxes.isEmpty());
            return;
        }
        QCOMPARE(t.images.count(), 0);
        QCOMPARE(t.ui.boxes.size(), 1);
        QCOMPARE(t.ui.boxes[0].text, TooMany);
        // Style 0 is used here, unlike the warning style that the drop uses for its failures.
        QCOMPARE(t.ui.boxes[0].style, 0);
        QCOMPARE(t.ui.boxes[0].title, QString("Quelmora title"));
    }

    // Another failure of the dialog is reported at 108; the empty name text
    // then ends the handler.
    void dialogFailureIsReported()
    {
        // The override throws instead of returning names, which sends the click handler down its
        // error path.
        struct BrokenDialogUi : RecordingUi {
            QStringList openFileDialog(const FileDialogRequest&) override
            {
                throw AppError("No dialog today");
            }
        };
        FakeForm<BrokenDialogUi> t;
        PushButton1_Click(t.form);
        QCOMPARE(t.ui.boxes.size(), 1);
        // Only the start of the text is fixed: the description, CRLF, the location tag with its
        // line number, and then two CRs.
        QVERIFY(t.ui.boxes[0].text.startsWith("No dialog today\r\n" +
                                              QString(LocationTag::AddFiles) + "at line 108\r\r"));
        QCOMPARE(t.images.count(), 0);
    }

    void dragOver_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("local files") << "files" << true;
        QTest::newRow("plain text") << "text" << false;
        QTest::newRow("web address") << "web" << false;
        QTest::newRow("web address and a file") << "mixed" << true;
    }
    void dragOver()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QMimeData data;
        if (kind == "files")
            data.setUrls({QUrl::fromLocalFile("/home/u/a.png")});
        else if (kind == "text")
            data.setText("/home/u/a.png");
        else if (kind == "web")
            data.setUrls({QUrl("https://www.quelmora.example/a.png")});
        else
            data.setUrls(
                {QUrl("https://www.quelmora.example/a.png"), QUrl::fromLocalFile("/home/u/a.png")});
        // The handler leaves the offered effect in place when the data can be accepted, and sets
        // it to DropEffectNone otherwise. In the mixed case one local file URL is enough for
        // acceptance, while web URLs and plain text on their own are refused.
        int effect = 1; // copy, as offered
        ListView1_OLEDragOver(data, effect);
        QCOMPARE(effect, accepted ? 1 : DropEffectNone);
    }

    // Files exactly as dropped (a missing one too), folders expanded with
    // every file (lock files skipped), each dropped folder once, no busy
    // pointer; a drop of anything but files adds nothing.
    void dropFilesAndFolders()
    {
        // TreeFixture creates the files under a root that relative() later shows as "R".
        TreeFixture tree;
        const QString text = tree.file("notes 100%.txt");
        tree.file("one/a.png");
        // Names starting with "~$" are skipped when a folder is expanded, so this file must not
        // appear in the list.
        tree.file("one/~$lock.docx");
        tree.file("one/sub/b.jpg");
        tree.file("two/c.gif");
        TestForm t;
        QList<bool> busyDuringWalk;
        // Records the pointer state each time the handler pumps events. A non-empty list proves
        // the walk pumped at least once, and no true entry proves the pointer was never set busy
        // during it.
        t.ui.onPump = [&] { busyDuringWalk << t.pointer.busy(); };
        std::unique_ptr<QMimeData> data(
            filesData({text, tree.path("one"), tree.path("gone.png"), tree.path("two") + "/"}));
        ListView1_OLEDragDrop(t.form, *data);
        QCOMPARE(tree.relative(t.images.entries()),
                 QStringList({"R/notes 100%.txt", "R/one/a.png", "R/one/sub/b.jpg", "R/gone.png",
                              "R/two/c.gif"}));
        QVERIFY(!busyDuringWalk.isEmpty());
        QVERIFY(!busyDuringWalk.contains(true));
        QVERIFY(t.ui.boxes.isEmpty());

        // A text-only drop must leave the five entries unchanged.
        QMimeData plain;
        plain.setText(text);
        ListView1_OLEDragDrop(t.form, plain);
        QCOMPARE(t.images.count(), 5);
    }

    // The drop has no error report of its own: a failure is shown with its
    // description and the next dropped path is still taken.
    void dropReportsFailuresAndGoesOn()
    {
        // The list throws only for bad.png, so the test shows that one failing path does not stop
        // the drop.
        struct RefusingList : MemoryImageList {
            void append(const QString& text) override
            {
                if (text.endsWith("bad.png"))
                    throw AppError("The list is full");
                MemoryImageList::append(text);
            }
        };
        FakeForm<> t;
        RefusingList list;
        // The assertions below read list rather than t.images, so the handler's appends are
        // checked there.
        FormContext form = t.with(list);
        std::unique_ptr<QMimeData> data(filesData({"/x/bad.png", "/x/good.png"}));
        ListView1_OLEDragDrop(form, *data);
        QCOMPARE(list.entries(), QStringList({"/x/good.png"}));
        QCOMPARE(t.ui.boxes.size(), 1);
        // The box shows only the description, with no location tag like the one the dialog failure
        // adds.
        QCOMPARE(t.ui.boxes[0].text, QString("The list is full"));
        QCOMPARE(t.ui.boxes[0].style, int(StyleWarning));
    }

    void removingEdits_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"a", "b", "c"};
        // Selection is 1-based: 2 is "b" and 3 is "c", and 0 means no selection. Key 46 removes
        // the selected entry. An hourglass pointer, no selection, or another key leaves all three
        // entries. Clear List empties the list whatever is selected, but not while busy.
        QTest::newRow("Delete") << "delete" << false << 2 << QStringList({"a", "c"});
        QTest::newRow("Delete while busy") << "delete" << true << 2 << all;
        QTest::newRow("Delete, nothing selected") << "delete" << false << 0 << all;
        QTest::newRow("other key") << "key F2" << false << 2 << all;
        QTest::newRow("double-click") << "double-click" << false << 3 << QStringList({"a", "b"});
        QTest::newRow("double-click while busy") << "double-click" << true << 3 << all;
        QTest::newRow("Clear List") << "clear" << false << 1 << QStringList();
        QTest::newRow("Clear List while busy") << "clear" << true << 1 << all;
    }
    void removingEdits()
    {
        QFETCH(QString, edit);
        QFETCH(bool, busy);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);
        TestForm t;
        for (const char* text : {"a", "b", "c"})
            t.images.append(text);
        t.images.setSelected(selected);
        // The hourglass pointer is how these handlers tell that the program is busy.
        t.pointer.setPointer(busy ? Pointer::Hourglass : Pointer::Default);
        ListDragState drag;
        if (edit == "delete")
            ListView1_KeyDown(t.form, drag, 46);
        else if (edit == "key F2")
            ListView1_KeyDown(t.form, drag, 113); // F2
        else if (edit == "double-click")
            ListView1_DblClick(t.form, drag);
        else
            PushButton5_Click(t.form, drag);
        QCOMPARE(t.images.entries(), expected);
        QVERIFY(t.ui.boxes.isEmpty());
    }

    void removingFromEmptyListDoesNothing()
    {
        TestForm t;
        ListDragState drag;
        // All three removals must accept an empty list with no selection, changing nothing and
        // showing no box.
        ListView1_KeyDown(t.form, drag, 46);
        ListView1_DblClick(t.form, drag);
        PushButton5_Click(t.form, drag);
        QCOMPARE(t.images.count(), 0);
        QVERIFY(t.ui.boxes.isEmpty());
    }

    // Press on the entry at 1, click it, move down over 2 and 3: the former
    // 2 and 3 move up, the dragged text ends at 3, selected; release.
    void dragEntryDown()
    {
        TreeFixture program;
        // ItemClick looks for drag.ico in the program folder, so a copy is put into the fixture
        // folder before SetProgramFolder points there.
        QVERIFY(
            QFile::copy(QUELMORA_SOURCE_DIR "/src/imagelist/drag.ico", program.path("drag.ico")));
        SetProgramFolder(program.root());
        TestForm t;
        for (const char* text : {"one", "two", "three", "four"})
            t.images.append(text);
        MemoryImageListControl widget(t.images);
        ListDragState drag;

        // MouseDown arms the drag. ItemClick then takes the selected entry as DragEntry, sets the
        // drag picture and makes the widget a manual drag source.
        ListView1_MouseDown(drag);
        t.images.setSelected(1);
        ListView1_ItemClick(t.form, widget, drag);
        QCOMPARE(widget.pointerPicture, program.path("drag.ico"));
        QVERIFY(widget.manualDragSource);
        ListView1_MouseMove(t.form, widget, drag, 5, 10); // still over "one"
        QCOMPARE(t.images.entries(), QStringList({"one", "two", "three", "four"}));
        // Each move over another row exchanges the dragged entry with that row's entry, so "one"
        // goes from 1 to 2 and then to 3, and the rows it passes move up one place.
        ListView1_MouseMove(t.form, widget, drag, 5, 30);
        ListView1_MouseMove(t.form, widget, drag, 5, 50);
        QCOMPARE(t.images.entries(), QStringList({"two", "three", "one", "four"}));
        QCOMPARE(t.images.selected(), 3);
        QCOMPARE(drag.DragEntry, 3);
        QCOMPARE(drag.HoverEntry, 0);
        // Releasing the button ends the drag and clears the pointer picture.
        ListView1_MouseUp(widget, drag);
        QVERIFY(!drag.DragActive);
        QCOMPARE(widget.pointerPicture, QString());

        // Moving without a press changes nothing.
        ListView1_MouseMove(t.form, widget, drag, 5, 70);
        QCOMPARE(t.images.entries(), QStringList({"two", "three", "one", "four"}));

        // A press on empty space below the entries still moves the entry
        // chosen at the last click.
        ListView1_MouseDown(drag);
        ListView1_MouseMove(t.form, widget, drag, 5, 500);
        ListView1_MouseMove(t.form, widget, drag, 5, 10);
        QCOMPARE(t.images.entries(), QStringList({"one", "three", "two", "four"}));
        QCOMPARE(t.images.selected(), 1);
    }

    // Equal texts are not exchanged; an entry removed is no longer dragged; a
    // missing picture keeps the pointer. Dragging works while busy.
    void dragEdgeCases()
    {
        // No drag.ico exists in this folder, so the widget keeps its earlier pointer picture.
        SetProgramFolder(QDir::tempPath() + "/no such program folder");
        TestForm t;
        for (const char* text : {"same", "same", "other"})
            t.images.append(text);
        MemoryImageListControl widget(t.images);
        widget.pointerPicture = "earlier.ico";
        ListDragState drag;
        t.pointer.setPointer(Pointer::Hourglass);
        ListView1_MouseDown(drag);
        t.images.setSelected(1);
        ListView1_ItemClick(t.form, widget, drag);
        QCOMPARE(widget.pointerPicture, QString("earlier.ico"));
        QVERIFY(widget.manualDragSource);
        QCOMPARE(drag.DragEntry, 1);
        // Row 2 holds the same text as the dragged entry, so nothing is exchanged and DragEntry
        // stays 1. The next move to row 3 swaps positions 1 and 3, and the move back to row 1
        // swaps them again.
        ListView1_MouseMove(t.form, widget, drag, 5, 30);
        QCOMPARE(t.images.entries(), QStringList({"same", "same", "other"}));
        QCOMPARE(t.images.selected(), 1);
        ListView1_MouseMove(t.form, widget, drag, 5, 50);
        QCOMPARE(t.images.entries(), QStringList({"other", "same", "same"}));
        ListView1_MouseMove(t.form, widget, drag, 5, 10);
        QCOMPARE(t.images.entries(), QStringList({"same", "same", "other"}));

        // DblClick removes nothing while busy, so the pointer is reset first.
        t.pointer.setPointer(Pointer::Default);
        // The removal resets DragEntry to 0, and after that moves exchange nothing.
        ListView1_DblClick(t.form, drag); // removes entry 1, the dragged one
        QCOMPARE(drag.DragEntry, 0);
        ListView1_MouseMove(t.form, widget, drag, 5, 30);
        QCOMPARE(t.images.entries(), QStringList({"same", "other"}));

        t.images.setSelected(2);
        ListView1_ItemClick(t.form, widget, drag);
        // Clear List also resets DragEntry to 0, so the later move over row 1 finds no entry to
        // move.
        PushButton5_Click(t.form, drag);
        QCOMPARE(drag.DragEntry, 0);
        ListView1_MouseMove(t.form, widget, drag, 5, 10);
        QCOMPARE(t.images.count(), 0);
    }

    // After an exchange the list scrolls at the fixed screen rows: up at 304
    // and above, down at 365 and below, not in between, and not past the ends.
    void scrollLimits_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("screenY");
        QTest::addColumn<QList<int>>("scrolled");
        // screenY is the widget's position on the screen. At 304 or less, an exchange scrolls to
        // the row above the target, here 2 - 1 = 1. At 365 or more it scrolls to the row below.
        // Row 0 and a row past the last entry are never scrolled to.
        QTest::newRow("up at 304") << 3 << 2 << 304 << QList<int>{1};
        QTest::newRow("up at 0") << 3 << 2 << 0 << QList<int>{1};
        QTest::newRow("305: nothing") << 3 << 2 << 305 << QList<int>{};
        QTest::newRow("364: nothing") << 2 << 3 << 364 << QList<int>{};
        QTest::newRow("down at 365") << 2 << 3 << 365 << QList<int>{4};
        QTest::newRow("up, at the first entry") << 2 << 1 << 100 << QList<int>{};
        QTest::newRow("down, at the last entry") << 3 << 4 << 900 << QList<int>{};
    }
    void scrollLimits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, screenY);
        QFETCH(QList<int>, scrolled);
        TestForm t;
        for (const char* text : {"1", "2", "3", "4"})
            t.images.append(text);
        MemoryImageListControl widget(t.images);
        widget.screenY = screenY;
        ListDragState drag;
        ListView1_MouseDown(drag);
        t.images.setSelected(from);
        ListView1_ItemClick(t.form, widget, drag);
        // The y value lands one pixel inside row "to", so the move exchanges it with the dragged
        // row.
        ListView1_MouseMove(t.form, widget, drag, 0, (to - 1) * widget.rowHeight + 1);
        // The target row now holds the text that began at "from", which confirms the exchange took
        // place.
        QCOMPARE(t.images.text(to), QString::number(from));
        QCOMPARE(widget.scrolledTo, scrolled);
    }
};

// Runs without a GUI application object. The moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestImageListEdits)
#include "tst_imagelistedits.moc"
