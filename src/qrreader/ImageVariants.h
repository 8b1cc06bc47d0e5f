#pragma once

#include <QImage>

// Grey-level copies of an image for the decoder. Every function takes and
// returns QImage::Format_Grayscale8 except ToLuminance, which makes one.

enum class Backdrop { White, Black };

// Transparent pixels are laid over `backdrop`: a code printed on a
// transparent background has no colour of its own there.
QImage ToLuminance(const QImage& image, Backdrop backdrop = Backdrop::White);

QImage Inverted(const QImage& grey);
QImage Scaled(const QImage& grey, double factor, bool smooth);
QImage Blurred(const QImage& grey);   // 3x3 Gaussian
QImage Sharpened(const QImage& grey); // unsharp mask over the same kernel
// Maps the 1st..99th percentile of the grey levels onto 0..255.
QImage ContrastStretched(const QImage& grey);
