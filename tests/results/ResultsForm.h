#pragma once

#include "CommonDialog.h"
#include "FakeUiServices.h"
#include "FormContext.h"
#include "MemoryViews.h"
#include "SettingsStore.h"

#include <QList>
#include <QStringList>

// One window's worth of state for the results buttons, built from the memory
// views, with a results list filled from a table of rows.
struct ResultsForm {
    // Notes the window's state at every message box, to check what the user sees meanwhile.
    struct RecordingUi : FakeUiServices {
        const PointerState* pointer = nullptr;
        const StatusLine* status = nullptr;
        QList<Pointer> pointerAtBox;
        QStringList statusAtBox;

    protected:
        MessageAnswer showMessageBox(const QString& text, const QString& title, int style) override
        {
            pointerAtBox << pointer->pointer();
            statusAtBox << status->text();
            return FakeUiServices::showMessageBox(text, title, style);
        }
    };

    RecordingUi ui;
    SettingsStore settings;
    MemoryImageList images;
    MemoryResultsList results;
    MemoryStatusLine status;
    MemoryPointer pointer;
    CommonDialog dialog;
    FormContext form{ui, settings, images, results, status, pointer, dialog};

    explicit ResultsForm(const QList<QStringList>& rows = {},
                         const QStringList& titles = {QStringLiteral("Image File"),
                                                      QStringLiteral("Result")})
        : results(titles)
    {
        ui.pointer = &pointer;
        ui.status = &status;
        for (const QStringList& row : rows) {
            const int r = results.appendRow(row.value(0));
            for (int c = 2; c <= row.size(); ++c)
                results.setCell(r, c, row.at(c - 1));
        }
    }
};

using Rows = QList<QStringList>;
