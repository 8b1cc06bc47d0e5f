// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// Where the results go, written as they come, every write checked.
// - standard output;
// - a regular file (or a name not yet taken): the results go to a new file
//   beside it that replaces it only once everything is written, flushed and
//   synced; until then, and after any failure, the old file stays as it was;
// - an existing FIFO or device: written to directly, never replaced.
class OutputTarget
{
public:
    virtual ~OutputTarget() = default;

    // Opens the target named by path (empty: standard output). Null on
    // failure, with error set.
    static std::unique_ptr<OutputTarget> open(const QByteArray& path, QString& error);

    // False once anything failed; error() says what.
    virtual bool write(const QByteArray& bytes) = 0;
    // Flushes and, for a file, puts it in place. False on failure.
    virtual bool finish() = 0;
    // Gives up: a new file is removed, the old one stays.
    virtual void abandon() = 0;
    // Whether what is written lands on a terminal.
    virtual bool isTerminal() const { return false; }
    // The new file being written beside the target, if any.
    virtual QByteArray temporaryPath() const { return QByteArray(); }

    // Hands what is buffered on now (rows reach a pipe's reader as they come).
    virtual bool flush() { return m_error.isEmpty(); }

    QString error() const { return m_error; }
    // The system's error number of the failure, 0 when none is known.
    int errorNumber() const { return m_errorNumber; }

protected:
    QString m_error;
    int m_errorNumber = 0;
};
