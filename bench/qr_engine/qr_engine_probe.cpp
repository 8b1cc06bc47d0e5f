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
//   decide       per image, one thread: path, the attempt that decided (empty
//                when none), its codes joined by a tab, and its CPU cost
//                (load + decode, ms), one line each.
//   evidence     per image: path, whether it shows a QR code's structure
//                dark on light, light on dark (0/1), what looking cost (CPU
//                ms), and whether it shows a Micro QR code's corner (0/1), one
//                line each: what lets the costly attempts run.
//   gridwork     per image, the reader's grid searches alone without a work
//                budget: path, the lookups they spent until one read a code
//                (or all gave up), and the attempt that read it, one line each.

#include "DecodeStages.h"
#include "ImageDecoders.h"
#include "ImageFile.h"
#include "ImageVariants.h"
#include "QrEvidence.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
                if (loaded.status != LoadStatus::Loaded)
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
double CpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

int Decide(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        decoders::QrFirstReport report;
        const double start = CpuMs();
        const auto answer = decoders::ReadQrFirst(
            file, [](const std::string&, bool spare) { return !spare; }, &report);
        const double cost = CpuMs() - start;
        std::string codes;
        for (const std::string& code : answer.codes) {
            for (char c : code)
                codes += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
            codes += '\x1f';
        }
        std::printf("%s\t%s\t%s\t%.2f\n", file.c_str(), report.attempt.c_str(), codes.c_str(),
                    cost);
        std::fflush(stdout);
    }
    return 0;
}

int Evidence(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const LoadedImage loaded = LoadImageFile(file, Frames::First, Orientation::AsShown);
        if (loaded.status != LoadStatus::Loaded) {
            std::printf("%s\t-\t-\t0\n", file.c_str());
            continue;
        }
        const GreyImage grey = ToLuminance(loaded.frames.front());
        const StageSource source(loaded.frames.front(), grey);
        const double start = CpuMs();
        const StageSource::Evidence& evidence = EvidenceOf(source);
        const double cost = CpuMs() - start;
        std::printf("%s\t%d\t%d\t%.2f\t%d\n", file.c_str(), int(evidence.darkOnLight),
                    int(evidence.lightOnDark), cost, int(ShowsMicroQrMarks(source)));
    }
    return 0;
}

int GridWork(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const LoadedImage loaded = LoadImageFile(file, Frames::First, Orientation::AsShown);
        if (loaded.status != LoadStatus::Loaded)
            continue;
        const GreyImage grey = ToLuminance(loaded.frames.front());
        const StageSource source(loaded.frames.front(), grey);
        source.gridBudget() = WorkBudget(std::int64_t(1) << 60);
        const DecodeOutcome outcome =
            DecodeQrCodes(source, [](const std::string& name, bool spare) {
                return !spare && name.rfind("own-grid", 0) == 0;
            });
        std::printf("%s\t%lld\t%s\n", file.c_str(),
                    static_cast<long long>(source.gridBudget().spent()), outcome.stage.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// The evidence checks of the best triples on the plain, smoothed and
// sharpened copies, for tuning: copy, contrast, finders, timing.
int Checks(const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const LoadedImage loaded = LoadImageFile(file, Frames::First, Orientation::AsShown);
        if (loaded.status != LoadStatus::Loaded)
            continue;
        const GreyImage grey = ToLuminance(loaded.frames.front());
        std::printf("%s\n", file.c_str());
        const std::pair<const char*, GreyImage> copies[] = {
            {"plain", grey},
            {"smoothed", GaussianBlurred(grey, 1.0)},
            {"sharpened", UnsharpMasked(grey, 5, 2.0)},
            {"denoised", GaussianBlurred(grey, 1.5)},
            {"enlarged", UnsharpMasked(Scaled(grey, 1.25, true), 5, 2.0)}};
        for (const auto& [name, copy] : copies) {
            const GreyField field(copy);
            const auto candidates = FinderCandidatesIn(field);
            const auto triples = PlausibleTriples(candidates, 5, 16);
            std::printf("  %-10s %zu marks %zu triples:", name, candidates.size(), triples.size());
            for (const FinderTriple& t : triples) {
                const TripleCheck c = CheckTriple(field, t);
                std::printf(" [%.0f %.2f %.2f %.2f m%.1f]", c.contrast, c.finderAgreement,
                            c.separatorAgreement, c.timingAgreement, t.moduleSize);
            }
            std::printf("\n");
        }
    }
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
                files[i], [&](const std::string& name, bool) { return name == names[a]; }, &report);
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
    if (mode == "decide")
        return Decide(files);
    if (mode == "evidence")
        return Evidence(files);
    if (mode == "checks")
        return Checks(files);
    if (mode == "gridwork")
        return GridWork(files);
    std::fputs("usage: qr_engine_probe limit THREADS | attempts | each  (image paths on stdin)\n",
               stderr);
    return 2;
}
