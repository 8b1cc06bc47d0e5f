// SPDX-License-Identifier: Apache-2.0
#include "Stats.h"

namespace
{
// Both reports list the statuses in this order; m_counts is indexed by each status's own value, so
// this array sets only the order of the output.
const ImageOutcome::Status kStatuses[] = {
    ImageOutcome::Status::Decoded, ImageOutcome::Status::NoCode, ImageOutcome::Status::Missing,
    ImageOutcome::Status::Unreadable, ImageOutcome::Status::Error};

// Fixed-point with exactly the given decimals, never exponent notation: 2.5 at 3 decimals gives
// "2.500".
QByteArray Fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}
} // namespace

// The total is the sum over every status counted; images passed over by a resume are not counted
// in it.
qint64 ScanStats::images() const
{
    qint64 sum = 0;
    for (const qint64 n : m_counts)
        sum += n;
    return sum;
}

QByteArray ScanStats::jsonRecord() const
{
    const double elapsed = seconds();
    QByteArray line = "{\"stats\":{\"images\":" + QByteArray::number(images());
    for (const ImageOutcome::Status status : kStatuses)
        line += ",\"" + QByteArray(StatusName(status)) +
                "\":" + QByteArray::number(m_counts[size_t(status)]);
    line += ",\"passed_over\":" + QByteArray::number(m_resumed);
    line += ",\"seconds\":" + Fixed(elapsed, 3);
    // Zero elapsed seconds give a rate of 0 rather than a division by zero; 120 images in 2.5
    // seconds give "48.0".
    line += ",\"images_per_second\":" + Fixed(elapsed > 0 ? images() / elapsed : 0, 1);
    // Closes the inner and outer objects and ends the line, so the record is a jsonl line of its
    // own.
    return line + "}}\n";
}

QString ScanStats::text() const
{
    const double elapsed = seconds();
    QString text = QStringLiteral("%1 images").arg(images());
    for (const ImageOutcome::Status status : kStatuses)
        text += QStringLiteral("\n%1 %2")
                    .arg(m_counts[size_t(status)])
                    .arg(QLatin1String(StatusName(status)));
    // Unlike the JSON record, which always has passed_over, this line appears only when some
    // images were passed over.
    if (m_resumed > 0)
        text += QStringLiteral("\n%1 passed over (already in the resumed results)").arg(m_resumed);
    text += QStringLiteral("\n%1 seconds\n%2 images per second")
                .arg(QString::fromLatin1(Fixed(elapsed, 3)))
                .arg(QString::fromLatin1(Fixed(elapsed > 0 ? images() / elapsed : 0, 1)));
    return text;
}
