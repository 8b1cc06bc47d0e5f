// SPDX-License-Identifier: Apache-2.0
#include "QtUiServices.h"

#include "AnyFilesOpenDialog.h"
#include "CopyableMessageBox.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QStyle>
#include <QTime>
#include <random>

QString QtUiServices::displayText(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

namespace
{
// A window manager shortens a title that does not fit beside its frame's
// buttons, so a box as narrow as "Done." would lose its caption: the box is
// made at least as wide as its title in the title bar's font plus room for
// an icon and three buttons of the bar's height.
void keepTitleInView(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int title = QFontMetrics(font).horizontalAdvance(box.windowTitle());
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = title + 5 * bar;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
} // namespace

MessageAnswer QtUiServices::showMessageBox(const QString& text, const QString& title, int style)
{
    const bool yesNo = style == StyleYesNo;
    CopyableMessageBox box(style == StyleWarning ? QMessageBox::Warning : QMessageBox::NoIcon,
                           title, displayText(text),
                           yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, m_owner);
    // File names and decoded texts end up in messages: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    if (yesNo) {
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    keepTitleInView(box);
    const int answer = box.exec();
    if (!yesNo)
        return AnswerOk;
    return answer == QMessageBox::Yes ? AnswerYes : AnswerNo;
}

QString QtUiServices::showInputBox(const QString& prompt, const QString& title,
                                   const QString& defaultText)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(title);
    dialog.setLabelText(displayText(prompt));
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

QStringList QtUiServices::openFileDialog(const FileDialogRequest& request)
{
    // Chosen files need not exist: they are added all the same.
    AnyFilesOpenDialog dialog(m_owner, request.title, request.multiSelect);
    if (!request.qtFilter.isEmpty())
        dialog.setNameFilter(request.qtFilter);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosenFiles();
}

QString QtUiServices::saveFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(m_owner, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The name is taken as typed: no extension is added and the caller
    // decides about an existing file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A desktop's own dialog (GTK's under the gtk3 theme) is outside what
    // screen readers learn of the window (GtkBridgeOff).
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!request.qtFilter.isEmpty())
        dialog.setNameFilter(request.qtFilter);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString QtUiServices::browseForFolder(const QString& title, const QString& start)
{
    QFileDialog dialog(m_owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true); // as in saveFileDialog
    if (!start.isEmpty())
        dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

void QtUiServices::pumpEvents()
{
    QCoreApplication::processEvents();
}

bool QtUiServices::clearClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->clear();
    return true;
}

bool QtUiServices::setClipboardText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

bool QtUiServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

double QtUiServices::randomDraw()
{
    const auto secondsSinceMidnight =
        static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    std::mt19937 generator(secondsSinceMidnight);
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}
