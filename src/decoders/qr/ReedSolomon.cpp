// SPDX-License-Identifier: Apache-2.0
#include "ReedSolomon.h"

#include <algorithm>
#include <array>
#include <utility>

namespace
{

// Log and antilog tables of GF(256) reduced by 0x11d. exp is filled twice over, so mul can index
// log[a] + log[b] (at most 254 + 254 = 508) without taking it mod 255.
struct Field {
    std::array<std::uint8_t, 512> exp{};
    std::array<int, 256> log{};
    Field()
    {
        // Each doubling of x steps to the next power of a. Past 0xff the value is reduced, so at i
        // = 8 the value 256 becomes 256 ^ 0x11d = 0x1d.
        int x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = std::uint8_t(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11d;
        }
        exp[510] = exp[0];
    }
    std::uint8_t mul(std::uint8_t a, std::uint8_t b) const
    {
        // Zero has no logarithm, so a zero factor gives 0 before the tables are read.
        return a && b ? exp[log[a] + log[b]] : 0;
    }
    // The inverse is a^(255 - log a). log[0] means nothing, hence the precondition.
    std::uint8_t inv(std::uint8_t a) const { return exp[255 - log[a]]; } // a != 0
    // Reduces any integer power, negative ones included, into 0..254; pow(-1) reads exp[254].
    std::uint8_t pow(int power) const { return exp[((power % 255) + 255) % 255]; }
};

const Field& GF()
{
    static const Field field;
    return field;
}

using Poly = std::vector<std::uint8_t>; // lowest power first

// Horner's rule from the highest coefficient, since Poly stores the lowest power first.
std::uint8_t Evaluate(const Poly& p, std::uint8_t x)
{
    std::uint8_t value = 0;
    for (auto c = p.rbegin(); c != p.rend(); ++c)
        value = GF().mul(value, x) ^ *c;
    return value;
}

} // namespace

int CorrectBlock(std::vector<std::uint8_t>& block, int ecCount, const std::vector<int>& erasures,
                 int reserve)
{
    const Field& f = GF();
    const int n = int(block.size());
    const int erased = int(erasures.size());
    // More than 255 codewords cannot each get a distinct nonzero locator a^(n-1-k). Erasures plus
    // reserve must fit within the check codewords.
    if (ecCount <= 0 || ecCount > n || n > 255 || erased + reserve > ecCount)
        return -1;

    // S_j = r(a^j); the block's codeword at index k carries power n-1-k.
    Poly syndromes(ecCount);
    bool clean = true;
    for (int j = 0; j < ecCount; ++j) {
        std::uint8_t s = 0;
        const std::uint8_t x = f.pow(j);
        for (std::uint8_t c : block)
            s = f.mul(s, x) ^ c;
        syndromes[j] = s;
        clean = clean && s == 0;
    }
    // A block whose syndromes are all zero is left as it is and gives 0, whatever erasures were
    // passed.
    if (clean)
        return 0;

    // Berlekamp-Massey started from the erasure locator, so that the erased
    // positions come out among the roots without costing a search.
    Poly locator{1};
    // Each erasure multiplies the locator by (1 + X z), with X = a^(n-1-k). An index outside the
    // block fails the whole call.
    for (int k : erasures) {
        if (k < 0 || k >= n)
            return -1;
        const std::uint8_t x = f.pow(n - 1 - k);
        Poly next(locator.size() + 1, 0);
        for (std::size_t i = 0; i < locator.size(); ++i) {
            next[i] ^= locator[i];
            next[i + 1] ^= f.mul(locator[i], x);
        }
        locator = next;
    }
    Poly previous = locator;
    int length = erased;
    // Only the syndromes not spent on erasures drive the iterations, and length counts erasures
    // and errors together.
    for (int r = erased; r < ecCount; ++r) {
        std::uint8_t delta = 0;
        for (std::size_t i = 0; i < locator.size() && int(i) <= r; ++i)
            delta ^= f.mul(locator[i], syndromes[r - i]);
        Poly shifted(previous.size() + 1, 0);
        for (std::size_t i = 0; i < previous.size(); ++i)
            shifted[i + 1] = previous[i];
        if (delta == 0) {
            previous = shifted;
            continue;
        }
        Poly next(std::max(locator.size(), shifted.size()), 0);
        for (std::size_t i = 0; i < locator.size(); ++i)
            next[i] = locator[i];
        for (std::size_t i = 0; i < shifted.size(); ++i)
            next[i] ^= f.mul(delta, shifted[i]);
        if (2 * length <= r + erased) {
            const std::uint8_t inverse = f.inv(delta);
            previous.assign(locator.size(), 0);
            for (std::size_t i = 0; i < locator.size(); ++i)
                previous[i] = f.mul(locator[i], inverse);
            length = r + 1 + erased - length;
        } else {
            previous = shifted;
        }
        locator = next;
    }
    while (locator.size() > 1 && locator.back() == 0)
        locator.pop_back();
    const int degree = int(locator.size()) - 1;
    // Example: with ecCount 10, 2 erasures and degree 4 there are 2 errors, so 2*2 + 2 + reserve 3
    // = 9 fits. Reserve 5 would not.
    if (degree != length || 2 * (degree - erased) + erased + reserve > ecCount)
        return -1;

    // Error positions: the roots of the locator, tried at every codeword.
    std::vector<int> positions;
    // The roots are searched only at the block's own positions. A root anywhere else leaves fewer
    // positions than the degree, and the call fails.
    for (int k = 0; k < n; ++k)
        if (Evaluate(locator, f.pow(-(n - 1 - k))) == 0)
            positions.push_back(k);
    if (int(positions.size()) != degree)
        return -1;

    // Forney: e = X * omega(1/X) / locator'(1/X), omega = S * locator mod x^ec.
    Poly omega(ecCount, 0);
    for (int i = 0; i < ecCount; ++i)
        for (int j = 0; j <= i && j <= degree; ++j)
            omega[i] ^= f.mul(locator[j], syndromes[i - j]);
    Poly derivative(degree > 0 ? degree : 1, 0);
    // In characteristic 2 the formal derivative keeps just the odd-power terms, each dropping one
    // power.
    for (int i = 1; i <= degree; i += 2)
        derivative[i - 1] = locator[i];
    std::vector<std::uint8_t> fixed = block;
    int changed = 0;
    for (int k : positions) {
        const std::uint8_t x = f.pow(n - 1 - k);
        const std::uint8_t xInverse = f.inv(x);
        const std::uint8_t denominator = Evaluate(derivative, xInverse);
        if (denominator == 0)
            return -1;
        const std::uint8_t magnitude =
            f.mul(x, f.mul(Evaluate(omega, xInverse), f.inv(denominator)));
        fixed[k] ^= magnitude;
        // An erased codeword that already held its right value gets magnitude 0 and is not counted
        // as changed.
        changed += magnitude != 0;
    }

    // A locator that fits is not proof; the corrected block must check.
    for (int j = 0; j < ecCount; ++j) {
        // The caller's block is replaced only after every syndrome of the corrected copy vanishes.
        // On any failure before that it is untouched.
        std::uint8_t s = 0;
        const std::uint8_t x = f.pow(j);
        for (std::uint8_t c : fixed)
            s = f.mul(s, x) ^ c;
        if (s != 0)
            return -1;
    }
    block = std::move(fixed);
    return changed;
}
