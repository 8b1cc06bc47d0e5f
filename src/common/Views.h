// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// What subsystem code sees of the window's controls. The window adapts its
// real widgets to these; tests and the command-line tool use the memory forms.
// Positions count from 1 everywhere.

// The image list ListView1: one text per entry.
class ImageListView
{
public:
    virtual ~ImageListView() = default;
    virtual int count() const = 0;
    virtual QString text(int position) const = 0; // throws AppError out of range
    virtual void setText(int position, const QString& text) = 0;
    virtual void append(const QString& text) = 0;
    virtual void remove(int position) = 0;
    virtual void clear() = 0;
    virtual int selected() const = 0; // 0 when none
    virtual void setSelected(int position) = 0;
};

// The results list ListView2: columns with titles, rows of cells, a check mark per row.
class ResultsView
{
public:
    virtual ~ResultsView() = default;
    virtual int columnCount() const = 0;
    virtual QString columnTitle(int column) const = 0;
    virtual int rowCount() const = 0;
    // Throws AppError (subscript out of range) for a row or column that is not there.
    virtual QString cell(int row, int column) const = 0;
    virtual bool checked(int row) const = 0;
    // Appends a row whose first cell is text; returns its position.
    virtual int appendRow(const QString& text) = 0;
    virtual void setCell(int row, int column, const QString& text) = 0;
    // The full path of the image a row was made from, which a row showing the
    // file name alone leaves out; the window shows it, other forms need not
    // keep it.
    virtual void setRowImage(int /*row*/, const QString& /*path*/) {}
    virtual void clear() = 0;
};

// The status line ProgressBar1: a value from 0 to 100 and a text on the bar.
class StatusLine
{
public:
    virtual ~StatusLine() = default;
    virtual double value() const = 0;
    // Values above 100 show a full bar.
    virtual void setValue(double value) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// The window pointer; the hourglass is the busy state.
enum class Pointer { Default = 0, Hourglass = 11, Custom = 99 };

class PointerState
{
public:
    virtual ~PointerState() = default;
    virtual Pointer pointer() const = 0;
    virtual void setPointer(Pointer pointer) = 0;
    bool busy() const { return pointer() == Pointer::Hourglass; }
};
