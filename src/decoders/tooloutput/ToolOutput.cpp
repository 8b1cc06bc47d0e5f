// SPDX-License-Identifier: Apache-2.0
#include "ToolOutput.h"

#include "BarcodeToolExitCodes.h"
#include "ReadWith.h"
#include "ReaderExitCodes.h"
#include "ReaderPasses.h"

using quelmora::ReadResult;
using quelmora::ReadStatus;

namespace
{

// Restricts the read to the zbar engine and passes the caller's settings through unchanged.
quelmora::ReadOptions ZbarOptions(const std::vector<std::string>& settings)
{
    quelmora::ReadOptions options;
    options.engine = quelmora::Engine::ZbarOnly;
    options.zbarSettings = settings;
    return options;
}

} // namespace

namespace decoders
{

ZbarAnswer ZbarToolAnswer(const ReadResult& result, bool raw, std::string* error)
{
    // Any status other than Decoded or NothingFound becomes ExitError with empty output. The
    // read's error is copied out only when a pointer is given.
    if (result.status != ReadStatus::Decoded && result.status != ReadStatus::NothingFound) {
        if (error)
            *error = result.error;
        return {zbartool::ExitError, {}};
    }
    // A successful read with no codes exits with ExitNothingFound (4) and empty output.
    ZbarAnswer answer{result.codes.empty() ? zbartool::ExitNothingFound : zbartool::ExitFound, {}};
    for (const quelmora::Code& code : result.codes) {
        // Each code becomes one record: the symbology and a colon unless raw, then its bytes, then
        // CR LF. In raw mode, bytes "AB" give "AB\r\n".
        if (!raw) {
            answer.output += code.symbology;
            answer.output += ':';
        }
        answer.output += code.bytes;
        // The line ends of zbarimg's text mode on Windows, written only here:
        // a reader can then tell the end of a symbol from a LF in its data.
        answer.output += "\r\n";
    }
    return answer;
}

int ReaderExitStatus(ReadStatus status)
{
    switch (status) {
    case ReadStatus::Decoded:
        return reader::ExitDecoded;
    case ReadStatus::NothingFound:
        return reader::ExitNothingFound;
    case ReadStatus::Unreadable:
        return reader::ExitUnreadable;
    case ReadStatus::TooLarge:
        return reader::ExitTooLarge;
    case ReadStatus::InvalidOptions:
        // InvalidOptions falls through to ExitUsage.
        break;
    }
    return reader::ExitUsage;
}

ReaderAnswer ReaderToolAnswer(const ReadResult& result)
{
    // A failed read carries only its exit status and a message prefixed with "QRCode: " and ending
    // in a newline.
    if (result.status != ReadStatus::Decoded && result.status != ReadStatus::NothingFound)
        return {ReaderExitStatus(result.status), {}, "QRCode: " + result.error + "\n", {}};
    // Joined as JoinInReadingOrder joins them; the codes also kept apart,
    // since a code's own data may hold CR LF.
    std::string text;
    std::vector<std::string> symbols;
    for (const quelmora::Code& code : result.codes) {
        // CR LF goes between texts, not after the last: texts "a" and "b" give "a\r\nb".
        if (!text.empty())
            text += "\r\n";
        text += code.text;
        symbols.push_back(code.text);
    }
    // When every text is empty the answer is ExitNothingFound, even if codes were found, and the
    // collected symbols are dropped.
    if (text.empty())
        return {reader::ExitNothingFound, {}, {}, {}};
    return {reader::ExitDecoded, std::move(text), {}, std::move(symbols)};
}

ZbarAnswer ScanWithZbar(const std::string& path)
{
    // Reads with the single setting qrcode.binary.
    return ScanWithZbar(path, {"qrcode.binary"});
}

ZbarAnswer ScanWithZbar(const std::string& path, const std::vector<std::string>& settings,
                        std::string* error, bool raw)
{
    return ZbarToolAnswer(quelmora::ReadCodesInFile(path, ZbarOptions(settings)), raw, error);
}

ZbarAnswer ScanBytesWithZbar(const std::uint8_t* data, std::size_t size,
                             const std::vector<std::string>& settings)
{
    // Bytes in memory go through the same zbar options, with raw and error left at their defaults.
    return ZbarToolAnswer(quelmora::ReadCodesInBytes(data, size, ZbarOptions(settings)));
}

ReaderAnswer ReadWithReader(const std::string& path)
{
    quelmora::ReadOptions options;
    options.engine = quelmora::Engine::ReaderOnly;
    return ReaderToolAnswer(quelmora::ReadCodesInFile(path, options));
}

ReaderAnswer ReadWithReader(const std::string& path, const ReaderStageFilter& enabled,
                            ReaderReport* report)
{
    quelmora::ReadOptions options;
    options.engine = quelmora::Engine::ReaderOnly;
    // The stage report is gathered only when the caller asks for one, and only attempt, loadMs and
    // decodeMs are copied out.
    ReadReport read;
    const ReaderAnswer answer =
        ReaderToolAnswer(ReadFileWith(path, options, enabled, report ? &read : nullptr));
    if (report)
        *report = {read.attempt, read.loadMs, read.decodeMs};
    return answer;
}

std::vector<std::string> ReaderStageNames()
{
    return ReaderAttemptNames();
}

} // namespace decoders
