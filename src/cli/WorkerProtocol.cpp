#include "WorkerProtocol.h"

namespace WorkerProtocol
{
void AppendInt(QByteArray& bytes, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((v >> shift) & 0xFF));
}

int32_t IntAt(const QByteArray& bytes, int offset)
{
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= uint32_t(static_cast<unsigned char>(bytes.at(offset + k))) << (8 * k);
    return static_cast<int32_t>(v);
}

QByteArray Frame(const QByteArray& payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    AppendInt(frame, int32_t(payload.size()));
    frame += payload;
    return frame;
}

bool TakeFrame(QByteArray& buffer, QByteArray& payload)
{
    if (buffer.size() < 4)
        return false;
    const int length = IntAt(buffer, 0);
    if (length < 0 || buffer.size() - 4 < length)
        return false;
    payload = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return true;
}
} // namespace WorkerProtocol
