// SPDX-License-Identifier: Apache-2.0
#pragma once

// Whether a line can be redrawn in place on the terminal of fd: it is a
// terminal, and TERM names one that knows "erase to the end of the line"
// (not "dumb", as Emacs's shell and some CI logs set it, and not unset).
bool CanRedrawLine(int fd);

// Whether both descriptors write to the same terminal (plain
// `quelmora-scan DIR`): a row on one would land behind a progress line on the
// other.
bool SameTerminal(int first, int second);
