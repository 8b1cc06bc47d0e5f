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

// Each code's record: jsonl's "codes", and the columns of a row per code.
namespace Code
{
constexpr char Bytes[] = "bytes";
constexpr char BytesBase64[] = "bytes_base64"; // csv and tsv
constexpr char Text[] = "text";
constexpr char TextEncoding[] = "text_encoding";
constexpr char Eci[] = "eci";
constexpr char Format[] = "format";
constexpr char Version[] = "version";
constexpr char EcLevel[] = "ec_level";
constexpr char Corners[] = "corners";
constexpr char Decoder[] = "decoder";
constexpr char Attempt[] = "attempt";
constexpr char Page[] = "page";
} // namespace Code

// An image's status.
constexpr char Decoded[] = "decoded";
constexpr char NoCode[] = "no-code";
constexpr char Missing[] = "missing";
constexpr char Unreadable[] = "unreadable";
constexpr char Failed[] = "error";
} // namespace ResultField
