// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "CommonDialog.h"
#include "FormContext.h"
#include "SettingsStore.h"
#include "Views.h"

#include <QStringList>
#include <QVector>

// Plain in-memory forms of the views, for the command-line tool and for tests.

class MemoryImageList : public ImageListView
{
public:
    int count() const override { return m_entries.size(); }
    QString text(int position) const override;
    void setText(int position, const QString& text) override;
    void append(const QString& text) override { m_entries.append(text); }
    void remove(int position) override;
    // The selection is reset to 0, the value remove leaves when the last entry goes.
    void clear() override { m_entries.clear(), m_selected = 0; }
    int selected() const override { return m_selected; }
    // Any value is stored unchecked; only a later remove clamps it.
    void setSelected(int position) override { m_selected = position; }
    const QStringList& entries() const { return m_entries; }

private:
    QStringList m_entries;
    int m_selected = 0;
};

class MemoryResultsList : public ResultsView
{
public:
    // The titles fix the column count for the list's whole life, and clear() drops rows but keeps
    // them. By default there are two columns.
    explicit MemoryResultsList(const QStringList& titles = {QStringLiteral("Image File"),
                                                            QStringLiteral("Result")})
        : m_titles(titles)
    {
    }
    int columnCount() const override { return m_titles.size(); }
    QString columnTitle(int column) const override;
    int rowCount() const override { return m_rows.size(); }
    QString cell(int row, int column) const override;
    bool checked(int row) const override;
    int appendRow(const QString& text) override;
    void setCell(int row, int column, const QString& text) override;
    void clear() override { m_rows.clear(); }
    // ResultsView only reads the checks. This setter lets whoever holds the memory list mark rows
    // directly.
    void setChecked(int row, bool checked);

private:
    // cells can be shorter than m_titles. cell() reads the missing ones as empty and setCell pads
    // them.
    struct Row {
        QStringList cells;
        bool checked = false;
    };
    void checkRow(int row) const;
    QStringList m_titles;
    QVector<Row> m_rows;
};

class MemoryStatusLine : public StatusLine
{
public:
    double value() const override { return m_value; }
    void setValue(double value) override { m_value = value; }
    QString text() const override { return m_text; }
    void setText(const QString& text) override { m_text = text; }

private:
    double m_value = 0;
    // Starts at value 0 with the text "Progress Bar".
    QString m_text = QStringLiteral("Progress Bar");
};

class MemoryPointer : public PointerState
{
public:
    Pointer pointer() const override { return m_pointer; }
    void setPointer(Pointer pointer) override { m_pointer = pointer; }

private:
    Pointer m_pointer = Pointer::Default;
};

// A window's worth of memory views, with the settings and the file dialog,
// around the given UI services.
struct MemoryForm {
    // form takes references to the members declared before it. Its toolTrouble and limits start
    // null.
    explicit MemoryForm(UiServices& ui) : form{ui, settings, images, results, bar, pointer, dialog}
    {
    }
    // The context refers to the members; a copy would refer to the original's.
    MemoryForm(const MemoryForm&) = delete;
    MemoryForm& operator=(const MemoryForm&) = delete;

    // The same form with a view of another kind in place of the memory one.
    FormContext with(ImageListView& list)
    {
        // Each with() keeps ui, toolTrouble and the other views of this form and swaps in one
        // view. The result refers to this form's members, so it must not outlive the MemoryForm.
        return {form.ui, settings, list, results, bar, pointer, dialog, form.toolTrouble};
    }
    FormContext with(ResultsView& list)
    {
        return {form.ui, settings, images, list, bar, pointer, dialog, form.toolTrouble};
    }
    FormContext with(StatusLine& line)
    {
        return {form.ui, settings, images, results, line, pointer, dialog, form.toolTrouble};
    }

    SettingsStore settings;
    MemoryImageList images;
    MemoryResultsList results;
    MemoryStatusLine bar;
    MemoryPointer pointer;
    CommonDialog dialog;
    // Declared last, so that every member it refers to is constructed before it.
    FormContext form;
};
