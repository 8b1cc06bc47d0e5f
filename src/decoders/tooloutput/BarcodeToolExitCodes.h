// SPDX-License-Identifier: Apache-2.0
#pragma once

// The exit status of our barcode tool: zbarimg's.
namespace zbartool
{
enum ExitCode : int {
    ExitFound = 0,
    ExitError = 1, // a usage error, a refused setting, or an image that cannot be read
    // zbarimg's "fatal error": here, the decoded data could not be written
    // whole, so whatever reached the output is cut short and must not be taken.
    ExitOutputFailed = 2,
    ExitNothingFound = 4,
};
} // namespace zbartool
