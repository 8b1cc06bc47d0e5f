// SPDX-License-Identifier: Apache-2.0
#pragma once

// The four addresses the vendor supplies, in one place. Placeholders under
// the reserved example domain until the vendor gives real ones.
namespace AppConfig
{
constexpr const char* DisplayName = "Quelmora";
constexpr const char* SupportEmail = "support@quelmora.example";
constexpr const char* HomePage = "https://www.quelmora.example/";
constexpr const char* ContactPage = "https://www.quelmora.example/contact";
constexpr const char* RuntimeDownloadPage = "https://www.quelmora.example/runtime";
// Key of the "Snapshot" scrambler: eight lowercase letters.
constexpr const char* SampleKey = "vemolgra";
} // namespace AppConfig
