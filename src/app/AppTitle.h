// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The caption of every box and prompt without a title of its own, derived
// from the display name: cut at the last space at least once, and again while
// longer than 40 characters. A name the cuts cannot shorten (no space left, or
// a cut that would leave nothing) keeps its text, at most 40 characters, so the
// title is never empty for a non-empty name.
QString AppTitleFrom(const QString& displayName);
