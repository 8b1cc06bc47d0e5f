#pragma once

#include <QByteArray>
#include <cstdint>

// The pipe protocol between quelmora-scan and its decoding workers. Every
// message is a frame: a 32-bit little-endian length, then that many bytes.
//
// Request (main -> worker): one byte of steps, then the image path's bytes.
// Replies (worker -> main), per request in this order:
//   'U' + reason          the file cannot be opened for reading; no decoder ran
//   'Z' + status + output the barcode tool's way: its exit status (32 bits) and output
//   'R' + status + n + text + error   the reader's way (n: length of text, 32 bits)
//   'D'                   done; the worker takes the next request
// 'Z' comes before the reader runs, so when the worker dies the main process
// knows which decoder it died in.
namespace WorkerProtocol
{
enum Steps : uint8_t { Zbar = 1, Reader = 2, Both = 3 };

// The argument that starts quelmora-scan as a worker.
inline constexpr char WorkerArgument[] = "--batch-worker";

QByteArray Frame(const QByteArray& payload);
void AppendInt(QByteArray& bytes, int32_t value);
int32_t IntAt(const QByteArray& bytes, int offset);

// Takes one complete frame off the front of buffer; false when none is complete.
bool TakeFrame(QByteArray& buffer, QByteArray& payload);
} // namespace WorkerProtocol
