// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "ImageOutcome.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <array>

// --stats: what a run did, for scripts (as ripgrep's --stats): images per
// status, images passed over, time and rate.
class ScanStats
{
public:
    ScanStats() { m_clock.start(); }

    void count(ImageOutcome::Status status) { ++m_counts[size_t(status)]; }
    void setPassedOver(qint64 resumed) { m_resumed = resumed; }

    // One JSON object on one line: {"stats":{...}}, the last record of a
    // jsonl output.
    QByteArray jsonRecord() const;
    // Lines for standard error.
    QString text() const;

private:
    qint64 images() const;
    double seconds() const { return m_clock.elapsed() / 1000.0; }

    std::array<qint64, 5> m_counts{};
    qint64 m_resumed = 0;
    QElapsedTimer m_clock;
};
