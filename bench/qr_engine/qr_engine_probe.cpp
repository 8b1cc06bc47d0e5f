// SPDX-License-Identifier: Apache-2.0
// Two measurements of the QR-first engine, on image files named one per line
// on standard input:
//
//   limit N      the in-process limit: each image's pixels decoded (our
//                loaders) plus one zxing-cpp ReadBarcodes (QR codes),
//                on N threads sharing one queue. Prints wall seconds and the
//                images decoded.
//   attempts     per image, one thread: which attempt of the engine decided
//                and what the image cost (load + decode, ms). Prints a table
//                per attempt (images decided, median and total cost) and the
//                median cost of an image with a code against one without.
//   each         every attempt alone over all images, one thread: images it
//                reads, images only it reads, its total cost (ms).

#include "ImageDecoders.h"
#include "ImageFile.h"
#include "ImageVariants.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Limit(const std::vector<std::string>& files, int threads)
{
    std::atomic<size_t> next{0};
    std::atomic<int> decoded{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            ZXing::DecodeHints hints;
            // As the peer is run (-format QRCode); zxing-cpp 1.4's Micro QR search can
            // abort on pages of text.
            hints.setFormats(ZXing::BarcodeFormat::QRCode);
            for (size_t i; (i = next++) < files.size();) {
                const LoadedImage loaded = LoadImageFile(files[i], Frames::First);
                if (loaded.status != ExitDecoded)
                    continue;
                const GreyImage grey = ToLuminance(loaded.frames.front());
                const ZXing::ImageView view(grey.pixels.data(), grey.width, grey.height,
                                            ZXing::ImageFormat::Lum);
                if (!ZXing::ReadBarcodes(view, hints).empty())
                    ++decoded;
            }
        });
    for (std::thread& thread : pool)
        thread.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %d\n", seconds, decoded.load());
    return 0;
}

int Attempts(const std::vector<std::string>& files)
{
    std::map<std::string, std::vector<double>> costs; // by attempt; "" for none
    std::vector<double> withCode, without;
    for (const std::string& file : files) {
        decoders::QrFirstReport report;
        decoders::ReadQrFirst(
            file, [](const std::string&, bool spare) { return !spare; }, &report);
        const double cost = report.loadMs + report.decodeMs;
        costs[report.attempt].push_back(cost);
        (report.attempt.empty() ? without : withCode).push_back(cost);
    }
    std::printf("%-20s %8s %12s %12s\n", "attempt", "images", "median ms", "total ms");
    for (const std::string& name : decoders::QrFirstAttemptNames()) {
        const auto it = costs.find(name);
        if (it == costs.end())
            continue;
        double total = 0;
        for (double c : it->second)
            total += c;
        std::printf("%-20s %8zu %12.2f %12.1f\n", name.c_str(), it->second.size(),
                    Median(it->second), total);
    }
    if (costs.count(""))
        std::printf("%-20s %8zu %12.2f\n", "(none found)", costs[""].size(), Median(costs[""]));
    std::printf("median cost: with a code %.2f ms, without %.2f ms (%.1fx)\n", Median(withCode),
                Median(without), Median(withCode) > 0 ? Median(without) / Median(withCode) : 0);
    return 0;
}
int Each(const std::vector<std::string>& files)
{
    const std::vector<std::string> names = decoders::QrFirstAttemptNames();
    std::vector<std::vector<bool>> read(names.size(), std::vector<bool>(files.size()));
    std::vector<double> cost(names.size());
    for (size_t a = 0; a < names.size(); ++a)
        for (size_t i = 0; i < files.size(); ++i) {
            decoders::QrFirstReport report;
            const auto answer = decoders::ReadQrFirst(
                files[i], [&](const std::string& name, bool) { return name == names[a]; },
                &report);
            read[a][i] = !answer.codes.empty();
            cost[a] += report.decodeMs;
        }
    std::printf("%-20s %8s %8s %12s\n", "attempt", "reads", "only it", "total ms");
    for (size_t a = 0; a < names.size(); ++a) {
        int reads = 0, only = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            if (!read[a][i])
                continue;
            ++reads;
            bool other = false;
            for (size_t b = 0; b < names.size(); ++b)
                other = other || (b != a && read[b][i]);
            only += !other;
        }
        std::printf("%-20s %8d %8d %12.1f\n", names[a].c_str(), reads, only, cost[a]);
    }
    // Which attempts read each image, for other groupings of the attempts.
    if (const char* matrix = std::getenv("QR_ENGINE_MATRIX"))
        if (FILE* out = std::fopen(matrix, "w")) {
            for (size_t i = 0; i < files.size(); ++i) {
                std::fprintf(out, "%s", files[i].c_str());
                for (size_t a = 0; a < names.size(); ++a)
                    if (read[a][i])
                        std::fprintf(out, "\t%s", names[a].c_str());
                std::fprintf(out, "\n");
            }
            std::fclose(out);
        }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Image buffers stay in the heap between images, as in quelmora-scan's
    // workers: fresh pages zeroed on first touch would dominate the figures.
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
    std::vector<std::string> files;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            files.push_back(line);
    if (mode == "limit" && argc > 2)
        return Limit(files, std::max(1, std::atoi(argv[2])));
    if (mode == "attempts")
        return Attempts(files);
    if (mode == "each")
        return Each(files);
    std::fputs("usage: qr_engine_probe limit THREADS | attempts | each  (image paths on stdin)\n",
               stderr);
    return 2;
}
