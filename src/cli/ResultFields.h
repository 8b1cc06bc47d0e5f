// SPDX-License-Identifier: Apache-2.0
#pragma once

// The names of a result row's fields and statuses, as the writers put them
// out (jsonl keys, csv and tsv columns) and as --resume reads them back.
namespace ResultField
{
constexpr char Path[] = "path";
constexpr char PathBase64[] = "path_base64";
constexpr char Status[] = "status";
constexpr char Decoder[] = "decoder";
constexpr char Text[] = "text";
constexpr char Symbols[] = "symbols";
constexpr char Codes[] = "codes";
constexpr char Size[] = "size";
constexpr char MtimeNs[] = "mtime_ns";
constexpr char Error[] = "error";
constexpr char Data[] = "data"; // csv and tsv: each code's exact data

// An image's status.
constexpr char Decoded[] = "decoded";
constexpr char NoCode[] = "no-code";
constexpr char Missing[] = "missing";
constexpr char Unreadable[] = "unreadable";
constexpr char Failed[] = "error";
} // namespace ResultField
