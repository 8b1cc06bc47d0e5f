// SPDX-License-Identifier: Apache-2.0
#pragma once

// The exit status of QRCode. The scan run only looks at Result.dec; these
// codes are for people and scripts that run the reader by hand, and for
// quelmora-scan's workers, which answer with them.
namespace reader
{
enum ExitCode : int {
    ExitDecoded = 0,      // Result.dec written
    ExitNothingFound = 1, // the image was read, no QR code with text in it
    ExitUsage = 2,        // arguments not "type=decode" "output=<image>"
    ExitUnreadable = 3,   // missing, not a regular file, empty, or not an image
    ExitTooLarge = 4,     // more pixels than the reader accepts
    ExitCannotWrite = 5,  // Result.dec could not be written
};
} // namespace reader
