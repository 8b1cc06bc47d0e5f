// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "AppError.h"
#include "UiServices.h"

#include <exception>

// Text of the error report: description, CR LF, tag, "at line N", CR CR, support line.
QString ApplicationErrorText(const QString& description, const QString& tag, int line);

// Shows the report in a warning box titled "Application Error".
void ShowApplicationError(UiServices& ui, const QString& description, const QString& tag, int line);

// The error trap of a numbered routine: a failing statement is reported and
// the routine goes on with the next one.
class StatementTrap
{
public:
    StatementTrap(UiServices& ui, const QString& tag) : m_ui(ui), m_tag(tag) {}

    // Runs one statement; false when it failed (and was reported).
    template <class F> bool run(int line, F&& statement)
    {
        try {
            statement();
            return true;
        } catch (const AppError& e) {
            report(e.description(), line);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()), line);
        }
        return false;
    }

    // Evaluates the test of a conditional step. A failing test counts as
    // true, so the routine goes on with the first statement the test guards.
    template <class F> bool test(int line, F&& condition)
    {
        try {
            return condition();
        } catch (const AppError& e) {
            report(e.description(), line);
        } catch (const std::exception& e) {
            report(QString::fromLocal8Bit(e.what()), line);
        }
        return true;
    }

    void report(const QString& description, int line)
    {
        ShowApplicationError(m_ui, description, m_tag, line);
    }

    UiServices& ui() { return m_ui; }

private:
    UiServices& m_ui;
    QString m_tag;
};
