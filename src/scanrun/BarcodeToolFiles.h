// SPDX-License-Identifier: Apache-2.0
#pragma once

// The barcode tool's files, in the order a scan writes them into the
// temporary folder and deletes them again. The path of each is the temporary
// folder followed by the literal. The tool's libraries come from the system,
// so the executable is the only file.
struct BarcodeToolFile {
    int resourceId;
    const char* literal;
    bool executable; // written with mode 0700
};

inline constexpr BarcodeToolFile BarcodeToolFiles[] = {
    {101, "/zbarimg", true},
};
