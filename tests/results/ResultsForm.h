// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "FakeForm.h"

#include <QList>
#include <QStringList>

// One window's worth of state for the results buttons, built from the memory
// views, with a results list filled from a table of rows.
struct ResultsForm : FakeForm<> {
    // The window's state at every message box, to check what the user sees meanwhile.
    QList<Pointer> pointerAtBox;
    QStringList statusAtBox;

    explicit ResultsForm(const QList<QStringList>& rows = {},
                         const QStringList& titles = {QStringLiteral("Image File"),
                                                      QStringLiteral("Result")})
    {
        results = MemoryResultsList(titles);
        ui.onBox = [this](const QString&) {
            pointerAtBox << pointer.pointer();
            statusAtBox << bar.text();
        };
        for (const QStringList& row : rows) {
            const int r = results.appendRow(row.value(0));
            for (int c = 2; c <= row.size(); ++c)
                results.setCell(r, c, row.at(c - 1));
        }
    }
};

using Rows = QList<QStringList>;
