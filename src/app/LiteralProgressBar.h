// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QProgressBar>

// The status line: a bar from 0 to 100 with a text on it. The text is shown
// exactly as set; QProgressBar would expand %p, %v and %m in it, which
// mangles file names such as "100%p.png". The text is also the bar's
// accessible description.
class LiteralProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit LiteralProgressBar(QWidget* parent = nullptr);

    QString text() const override { return m_text; }
    void setText(const QString& text);

    // The text as drawn: shortened in the middle when it is wider than the bar.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
