// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "PixelImage.h"

// Grey-level copies of an image for the decoder.

enum class Backdrop { White, Black };

// Transparent pixels are laid over `backdrop`: a code printed on a
// transparent background has no colour of its own there.
GreyImage ToLuminance(const Bitmap& image, Backdrop backdrop = Backdrop::White);

GreyImage Inverted(const GreyImage& grey);
// Smooth: bilinear when enlarging, the mean of the covered area when
// shrinking; otherwise the nearest pixel.
GreyImage Scaled(const GreyImage& grey, double factor, bool smooth);
GreyImage Blurred(const GreyImage& grey);                       // 3x3 Gaussian
GreyImage Sharpened(const GreyImage& grey);                     // unsharp mask over the same kernel
GreyImage GaussianBlurred(const GreyImage& grey, double sigma); // sigma in pixels
GreyImage BoxBlurred(const GreyImage& grey, int radius);        // mean of a (2r+1) square
// Boosts detail finer than the box by `amount`.
GreyImage UnsharpMasked(const GreyImage& grey, int radius, double amount);
// Maps the 1st..99th percentile of the grey levels onto 0..255.
GreyImage ContrastStretched(const GreyImage& grey);
