// SPDX-License-Identifier: Apache-2.0
// What a screen reader learns of the real window through Qt's accessibility
// interface: a name and a description for every control, no two alike, the
// captions as they were, and a window exposed as one.

#include "FakeUiServices.h"
#include "Fixtures.h"
#include "FormLoad.h"
#include "LiteralProgressBar.h"
#include "MainWindow.h"
#include "ProgramPaths.h"
#include "ShownWindow.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

class TestAccessibleNames : public QObject
{
    Q_OBJECT
    TestEnvironment env;
    QTemporaryDir programFolder;
    FakeUiServices ui;
    std::unique_ptr<MainWindow> window;

    static QAccessibleInterface* accessible(QWidget* widget)
    {
        return QAccessible::queryAccessibleInterface(widget);
    }

private slots:
    void initTestCase() { SetProgramFolder(programFolder.path()); }

    void init() { QVERIFY(ShowLoadedWindow(window, ui)); }
    void cleanup() { window.reset(); }

    void controlsAreNamed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("caption"); // empty: a control without one
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("actsOn"); // a word the description holds

        const auto button = QAccessible::Button;
        QTest::newRow("Clear List of images") << "PushButton5"
                                              << "Clear List" << button << "Clear the image list"
                                              << "image list";
        QTest::newRow("Clear List of results") << "PushButton8"
                                               << "Clear List" << button << "Clear the results list"
                                               << "results list";
        QTest::newRow("image list") << "ListView1"
                                    << "" << QAccessible::Tree << "Image list"
                                    << "scan";
        QTest::newRow("results list") << "ListView2"
                                      << "" << QAccessible::Tree << "Results list"
                                      << "text";
        QTest::newRow("progress bar") << "ProgressBar1"
                                      << "" << QAccessible::ProgressBar << "Scan progress"
                                      << "Progress Bar";
        QTest::newRow("Add Image File(s)") << "PushButton1"
                                           << "Add Image File(s)" << button << "Add Image File(s)"
                                           << "image list";
        QTest::newRow("Start Scanning") << "PushButton2"
                                        << "Start Scanning" << button << "Start Scanning"
                                        << "results list";
    }
    void controlsAreNamed()
    {
        QFETCH(QString, control);
        QFETCH(QString, caption);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, actsOn);
        auto* widget = window->findChild<QWidget*>(control);
        QVERIFY(widget);
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), caption);
        QAccessibleInterface* face = accessible(widget);
        QVERIFY(face);
        QCOMPARE(face->role(), role);
        QCOMPARE(face->text(QAccessible::Name), name);
        QVERIFY2(face->text(QAccessible::Description).contains(actsOn),
                 qPrintable(face->text(QAccessible::Description)));
    }

    // Every control the window holds, also those not listed above, has a
    // name and a description of its own.
    void everyControlIsTold()
    {
        QStringList names, descriptions;
        QAccessibleInterface* face = accessible(window.get());
        QVERIFY(face);
        const QList<QWidget*> controls =
            window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(controls.size() >= 13);
        for (QWidget* control : controls) {
            QAccessibleInterface* child = accessible(control);
            QVERIFY(child);
            QVERIFY2(face->indexOfChild(child) >= 0, qPrintable(control->objectName()));
            names << child->text(QAccessible::Name);
            descriptions << child->text(QAccessible::Description);
            QVERIFY2(!names.last().isEmpty() && !descriptions.last().isEmpty(),
                     qPrintable(control->objectName()));
        }
        names.removeDuplicates();
        descriptions.removeDuplicates();
        QCOMPARE(names.size(), controls.size());
        QCOMPARE(descriptions.size(), controls.size());
    }

    // What the status line says during a real scan reaches screen readers
    // as its description, which is read here whenever the scan lets the
    // window take its events. (Qt tells AT-SPI of each change; e2e_accessibility
    // checks what arrives there.)
    void scanStatusIsTheDescription()
    {
        QTemporaryDir images;
        const QString code = images.filePath("code.webp");
        QVERIFY(QFile::copy(FixturePath("plain.webp"), code));
        window->context().ListView1.append(code);
        window->context().ListView1.append(images.filePath("gone.png"));
        QStringList described;
        ui.boxes.clear();
        ui.onPump = [&] {
            const QString now = accessible(window->ProgressBar1)->text(QAccessible::Description);
            if (described.isEmpty() || described.last() != now)
                described << now;
        };
        window->PushButton2->click();
        ui.onPump = nullptr;
        QCOMPARE(ui.boxes.size(), 1);
        QCOMPARE(ui.boxes.first().text, QStringLiteral("Done."));
        QVERIFY2(described.contains("Processing: code.webp") &&
                     described.contains("Processing: gone.png"),
                 qPrintable(described.join(" | ")));
        QCOMPARE(accessible(window->ProgressBar1)->text(QAccessible::Description),
                 QStringLiteral("Progress Bar"));
    }

    // The window is a window to a screen reader, named by its title.
    void windowIsAFrame()
    {
        QAccessibleInterface* face = accessible(window.get());
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Window);
        QVERIFY(!window->windowTitle().isEmpty());
        QCOMPARE(face->text(QAccessible::Name), window->windowTitle());
        QVERIFY(!face->text(QAccessible::Description).isEmpty());
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
