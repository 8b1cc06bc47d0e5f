// SPDX-License-Identifier: Apache-2.0
#pragma once

class UiServices;

// One start in a hundred, on average, shows the vendor's home page: draws
// r in 1..100 and opens the page when r is 7, without waiting for it.
// Throws AppError when the desktop refuses to open it.
void OpenHomePageAtRandom(UiServices& ui);

// The draw's number in 1..100 for a random value in [0, 1).
int HomePageDrawNumber(double random);
