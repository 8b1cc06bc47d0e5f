// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Told when a decoder's tool did not end well for an image (killed by a
// signal, failed to write its result, could not be started), so that a
// caller can say what happened; the image itself gets the row of an image
// that did not decode. Called on the scan's own thread; must not throw.
class ToolTrouble
{
public:
    virtual ~ToolTrouble() = default;
    // imagePath as listed; what: one line, e.g. "the QR reader was ended by
    // signal 9 (Killed); its result is not used".
    virtual void report(const QString& imagePath, const QString& what) = 0;
    // A tool's result was taken as the image's text: toolName "zbar" or
    // "reader", result the result file's text before the row's line rules.
    virtual void taken(const QString& imagePath, const char* toolName, const QString& result)
    {
        (void)imagePath, (void)toolName, (void)result;
    }
    // The QR reader ended with this exit status (3: not an image it can
    // load, 4: too large), whatever became of its result.
    virtual void readerEnded(const QString& imagePath, int status)
    {
        (void)imagePath, (void)status;
    }
};
