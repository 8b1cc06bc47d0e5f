// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <vector>

// Reed-Solomon over GF(256) as QR codes use it (polynomial 0x11d, generator
// roots 1, a, a^2, ...), first codeword the highest power.

// Corrects `block` (data then `ecCount` check codewords) in place, given the
// indices of codewords known to be unreliable (erasures). Succeeds when
// 2 * errors + erasures leave at least `reserve` check codewords unused: what
// is left over guards against turning a wrong block into another codeword.
// Returns the number of codewords changed, or -1 when it cannot correct.
int CorrectBlock(std::vector<std::uint8_t>& block, int ecCount, const std::vector<int>& erasures,
                 int reserve = 0);
