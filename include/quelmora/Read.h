// SPDX-License-Identifier: Apache-2.0
#pragma once

// Quelmora's decoding library: the codes in an image, with their exact bytes,
// text, position, version and error-correction level. One call per image;
// nothing is kept from one call to the next, so calls may run in parallel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelmora
{

enum class PixelFormat { Grey, RGB, RGBA, BGR, BGRA };

// Pixels the caller owns, 8 bits a sample; they are only read, during the call.
struct ImageView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Grey;
    int rowStride = 0; // bytes from one row to the next; 0 = tightly packed
};

enum class Engine {
    QrFirst,    // quelmora-scan's default: QR and Micro QR, cheapest attempts first
    WindowRows, // the window's order: zbar (zbarSettings) first, the reader where zbar reads
                // nothing
    ReaderOnly, // the QR reader's passes only (what QRCode reads)
    ZbarOnly,   // zbar only (what the barcode tool reads)
};

// Families of attempts; a set of them says which may run.
enum class Stage : std::uint32_t {
    Plain = 1u << 0,      // zxing-cpp on the grey image as it is
    Inverted = 1u << 1,   // light codes on a dark ground (inverted, negated, alpha on black)
    Thresholds = 1u << 2, // the global threshold instead of the local one
    Scaled = 1u << 3,     // downscaled and enlarged copies
    Filtered = 1u << 4,   // smoothed, sharpened, contrast-stretched copies
    OwnGrid = 1u << 5,    // the library's own grid reader
    Zbar = 1u << 6,       // zbar's QR pass (QrFirst)
    MicroQr = 1u << 7,    // looking for Micro QR codes at all
    Spare = 1u << 8,      // attempts that add nothing on the measured sets; for measuring only
};

class Stages
{
public:
    constexpr Stages() = default;
    constexpr Stages(Stage stage) : m_bits(std::uint32_t(stage)) {}

    static constexpr Stages None() { return Stages(); }
    static constexpr Stages All() { return FromBits((std::uint32_t(Stage::Spare) << 1) - 1); }
    // What the programs run: everything but the spare attempts.
    static constexpr Stages Default()
    {
        return FromBits(All().bits() & ~std::uint32_t(Stage::Spare));
    }

    constexpr bool contains(Stage stage) const { return (m_bits & std::uint32_t(stage)) != 0; }
    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr Stages operator|(Stages other) const { return FromBits(m_bits | other.m_bits); }
    constexpr Stages operator&(Stages other) const { return FromBits(m_bits & other.m_bits); }
    constexpr Stages without(Stages other) const { return FromBits(m_bits & ~other.m_bits); }
    constexpr bool operator==(Stages other) const { return m_bits == other.m_bits; }
    constexpr bool operator!=(Stages other) const { return m_bits != other.m_bits; }

private:
    static constexpr Stages FromBits(std::uint32_t bits)
    {
        Stages s;
        s.m_bits = bits;
        return s;
    }
    std::uint32_t m_bits = 0;
};
constexpr Stages operator|(Stage a, Stage b)
{
    return Stages(a) | Stages(b);
}

struct ReadOptions {
    Engine engine = Engine::QrFirst;
    Stages stages = Stages::Default();
    // zbar's own settings, each as after zbarimg's -S ("qrcode.enable=0",
    // "ean13.disable", ...), applied in order (ZbarOnly, WindowRows).
    std::vector<std::string> zbarSettings = {"qrcode.binary"};
    // Budgets. They can only lower the library's own bounds (60 megapixels
    // and 30,000 pixels a side per image, 60 megapixels and 1,000 frames per
    // file), never raise them.
    std::int64_t maxPixels = 60'000'000; // per image or frame; a larger one is TooLarge
    int maxFrames = 1000;                // frames or pages of one file
};

enum class ReadStatus {
    Decoded,        // at least one code
    NothingFound,   // the image was read; no code in it
    Unreadable,     // missing, not a regular file, empty, broken, or not an image
    TooLarge,       // more pixels than the bounds allow
    InvalidOptions, // a zbar setting zbar refuses, or an ImageView that holds no image
};

struct Point {
    int x = 0;
    int y = 0;
};

struct Code {
    std::string bytes;        // the data bytes the symbol holds, exactly
    std::string text;         // UTF-8
    bool isText = true;       // false when the bytes hold control characters no text would
    std::string textEncoding; // the character set the bytes were read with, e.g. "ISO-8859-1"
    int eci = -1;             // the ECI designator the symbol names; -1 when none
    // Top-left, top-right, bottom-right, bottom-left as the symbol reads, in
    // the pixels of its frame; valid when hasPosition.
    std::array<Point, 4> position{};
    bool hasPosition = false;
    std::string symbology; // "QR-Code", "Micro QR", or zbar's name of it (EAN-13, ...)
    int version = 0;       // 1-40 (1-4 for Micro QR); 0 when unknown
    std::string ecLevel;   // "L", "M", "Q", "H"; empty when unknown
    std::string decoder;   // "zxing", "reader" or "zbar"
    std::string attempt;   // the attempt that read it
    int page = 1;          // the frame or page, from 1
};

struct ReadResult {
    ReadStatus status = ReadStatus::NothingFound;
    std::string error;       // why the image could not be read, for people
    std::string leftOut;     // frames or pages the bounds left unread, for people; empty if none
    std::vector<Code> codes; // frame by frame; in reading order, but in zbar's own
                             // order from the zbar engine (the barcode tool's)
};

ReadResult ReadCodes(const ImageView& image, const ReadOptions& options = {});
// path: file-system bytes, taken as they are. PNG, JPEG, GIF, BMP, WebP,
// TIFF, PBM, PGM, PPM; only regular files are read.
ReadResult ReadCodesInFile(const std::string& path, const ReadOptions& options = {});
// The bytes of an image file already in memory.
ReadResult ReadCodesInBytes(const std::uint8_t* data, std::size_t size,
                            const ReadOptions& options = {});

} // namespace quelmora
