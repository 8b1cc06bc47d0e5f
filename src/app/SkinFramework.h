// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The window's skin component. A skin file is a Qt style sheet. Every
// operation is recorded in order, so the start-up can be checked.
class SkinFramework
{
public:
    // Reads the skin file; the second argument (an ini section) is unused.
    // Throws AppError when the file cannot be read.
    void LoadSkin(const QString& path, const QString& iniFileName);

    int ApplyOptions() const { return m_applyOptions; }
    void setApplyOptions(int options);
    // When set, the skin also reaches windows other than the one it is
    // applied to (boxes and dialogs without that parent).
    bool AutoApplyNewWindows() const { return m_autoApplyNewWindows; }
    void setAutoApplyNewWindows(bool on);
    // Kept for the component's interface; the program has one thread.
    bool AutoApplyNewThreads() const { return m_autoApplyNewThreads; }
    void setAutoApplyNewThreads(bool on);

    // Applies the loaded skin to the window. Throws AppError when no skin is loaded.
    void ApplyWindow(QWidget& window);

    QString styleSheet() const { return m_styleSheet; }
    const QStringList& calls() const { return m_calls; }

private:
    QString m_styleSheet;
    bool m_loaded = false;
    int m_applyOptions = 0;
    bool m_autoApplyNewWindows = false;
    bool m_autoApplyNewThreads = false;
    QStringList m_calls;
};
