// Picture analysis: what the layout engine and the page strip wait on.
// Goals: cold analysis without text recognition within 300 ms; text
// recognition of both passes within 1.5 s (engines already made); a warm
// analysis from memory within 5 ms and from the cache file within 20 ms; a
// 1024-pixel thumbnail within 30 ms. Each runs on a generated 3000 × 3000
// JPEG and on the sample books' pictures. The sample books' pictures analysed
// in one batch, as an import does, keep at least 5 cores busy.
#include "Analysis/ImageAnalyzer.hpp"
#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace plumet;

namespace {

const fs::path examples = PLUMET_EXAMPLES_DIR;

// A print-size picture: soft gradients, a few discs and fine stripes, so the
// encoder and the decoder have real work.
struct GeneratedPicture {
    fs::path folder;
    fs::path file;
    ~GeneratedPicture() { fs::remove_all(folder); }
};

const fs::path &generatedPicture() {
    static const GeneratedPicture generated = [] {
        std::string folder = (fs::temp_directory_path() / "plumet-bench-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        RGBAImage picture{3000, 3000, std::vector<std::uint32_t>(3000 * 3000)};
        for (int y = 0; y < 3000; ++y) {
            for (int x = 0; x < 3000; ++x) {
                double dx = (x % 1000) - 500, dy = (y % 1000) - 500;
                bool disc = dx * dx + dy * dy < 200.0 * 200.0;
                auto r = std::uint8_t(disc ? 200 : 120 + 100 * std::sin(x / 300.0));
                auto g = std::uint8_t(disc ? 60 : 150 + 80 * std::cos(y / 400.0));
                auto b = std::uint8_t((x / 7 + y / 5) % 2 ? 180 : 140);
                picture.pixels[std::size_t(y) * 3000 + x] = RGBAImage::pack(255, r, g, b);
            }
        }
        fs::path file = fs::path(folder) / "generated.jpg";
        auto bytes = ImageCodec::encodeJPEG(picture, 90);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return GeneratedPicture{folder, file};
    }();
    return generated.file;
}

const std::vector<fs::path> &examplePictures() {
    static const std::vector<fs::path> pictures = [] {
        std::vector<fs::path> found;
        for (const char *book : {"a-tiny-seed", "a-house-for-mouse"})
            for (const auto &entry : fs::directory_iterator(examples / book / "images"))
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }();
    return pictures;
}

// Argument 0: the generated picture; 1: every sample picture in turn (the
// time reported is per picture).
std::vector<fs::path> picturesFor(const benchmark::State &state) {
    if (state.range(0) == 0)
        return {generatedPicture()};
    return examplePictures();
}

void setLabel(benchmark::State &state) {
    state.SetLabel(state.range(0) == 0 ? "generated 3000x3000 JPEG"
                                       : "sample pictures, per picture");
}

void BM_ColdAnalysisWithoutText(benchmark::State &state) {
    std::vector<std::vector<std::uint8_t>> files;
    for (const auto &p : picturesFor(state))
        files.push_back(*ImageCodec::readFile(p));
    for (auto _ : state)
        for (const auto &bytes : files)
            benchmark::DoNotOptimize(ImageAnalyzer::compute(bytes, false));
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    setLabel(state);
}

void BM_TextRecognitionBothPasses(benchmark::State &state) {
    std::vector<RGBAImage> thumbnails;
    for (const auto &p : picturesFor(state))
        thumbnails.push_back(*ImageCodec::decodeFile(p, 1024));
    // Make the engines before measuring.
    Vision::TextRecognizer::isAvailable(Vision::TextPass::cyrillic);
    Vision::TextRecognizer::isAvailable(Vision::TextPass::latin);
    for (auto _ : state)
        for (const auto &thumbnail : thumbnails)
            benchmark::DoNotOptimize(ImageAnalyzer::recognizeWords(thumbnail));
    state.SetItemsProcessed(state.iterations() * std::int64_t(thumbnails.size()));
    setLabel(state);
}

void BM_TextRecognitionFrenchCover(benchmark::State &state) {
    RGBAImage thumbnail =
        *ImageCodec::decodeFile(examples / "a-tiny-seed/images/cover-fr.jpg", 1024);
    Vision::TextRecognizer::isAvailable(Vision::TextPass::cyrillic);
    Vision::TextRecognizer::isAvailable(Vision::TextPass::latin);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageAnalyzer::recognizeWords(thumbnail));
}

void BM_WarmAnalysisFromMemory(benchmark::State &state) {
    auto pictures = picturesFor(state);
    for (const auto &p : pictures)
        ImageAnalyzer::analysis(p, std::nullopt);
    for (auto _ : state)
        for (const auto &p : pictures)
            benchmark::DoNotOptimize(ImageAnalyzer::analysis(p, std::nullopt));
    state.SetItemsProcessed(state.iterations() * std::int64_t(pictures.size()));
    setLabel(state);
}

// The road of a new process that finds the cache file: read and hash the
// picture, read the file (the memory map is never emptied, so this calls the
// steps themselves).
void BM_WarmAnalysisFromCacheFile(benchmark::State &state) {
    auto pictures = picturesFor(state);
    std::string folder = (fs::temp_directory_path() / "plumet-bench-cache-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    std::vector<fs::path> files;
    for (const auto &p : pictures) {
        auto analysis = ImageAnalyzer::analysis(p, std::nullopt);
        fs::path file = fs::path(folder) / "analysis" /
                        (ImageAnalyzer::cacheKey(*ImageCodec::readFile(p)) + ".plist");
        ImageAnalyzer::writeCache(*analysis, file);
        files.push_back(file);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            auto bytes = ImageCodec::readFile(pictures[i]);
            benchmark::DoNotOptimize(ImageAnalyzer::cacheKey(*bytes));
            benchmark::DoNotOptimize(ImageAnalyzer::readCache(files[i]));
        }
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * std::int64_t(pictures.size()));
    setLabel(state);
}

// Reading a book's cache files as a check does: every analysis read is kept
// until the last one is, so that no file is read into memory another freed.
// The analyses are made without their words, which take long to make and are
// a small part of a file. The time reported is for all of them.
void BM_CacheFilesOfABook(benchmark::State &state) {
    std::string folder = (fs::temp_directory_path() / "plumet-bench-cache-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    std::vector<fs::path> files;
    for (const auto &p : examplePictures()) {
        auto bytes = ImageCodec::readFile(p);
        auto analysis = ImageAnalyzer::compute(*bytes, false);
        files.push_back(fs::path(folder) / "analysis" /
                        (ImageAnalyzer::cacheKey(*bytes) + ".plist"));
        ImageAnalyzer::writeCache(*analysis, files.back());
    }
    std::vector<std::optional<ImageAnalysis>> book;
    book.reserve(files.size());
    for (auto _ : state) {
        for (const auto &file : files)
            book.push_back(ImageAnalyzer::readCache(file));
        benchmark::DoNotOptimize(book.data());
        state.PauseTiming();
        book.clear();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    state.SetLabel("every sample picture's cache file");
}

// Reading and hashing the whole file, which every call above pays.
void BM_ReadAndHashPicture(benchmark::State &state) {
    auto pictures = picturesFor(state);
    for (auto _ : state)
        for (const auto &p : pictures)
            benchmark::DoNotOptimize(ImageAnalyzer::cacheKey(*ImageCodec::readFile(p)));
    state.SetItemsProcessed(state.iterations() * std::int64_t(pictures.size()));
    setLabel(state);
}

void BM_ThumbnailDecode(benchmark::State &state) {
    auto pictures = picturesFor(state);
    for (auto _ : state)
        for (const auto &p : pictures)
            benchmark::DoNotOptimize(ImageCodec::decodeFile(p, 1024));
    state.SetItemsProcessed(state.iterations() * std::int64_t(pictures.size()));
    setLabel(state);
}

// A book's pictures analysed as its import does, every content new: one at a
// time (argument 0) or in one batch (1). Real time is the author's wait; the
// counter `cores` is the process's CPU time over it, how many cores were busy.
void BM_AnalysesOfABook(benchmark::State &state) {
    std::string folder = (fs::temp_directory_path() / "plumet-bench-book-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        std::abort();
    std::vector<std::vector<std::uint8_t>> contents;
    for (const auto &p : examplePictures())
        contents.push_back(*ImageCodec::readFile(p));
    double cpuSeconds = 0, realSeconds = 0;
    // Counted over both arguments, so that neither finds the other's analyses.
    static int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // One byte after the end of each file, which no decoder reads, makes
        // contents this process has not analysed yet.
        std::vector<fs::path> pictures;
        ++round;
        for (std::size_t i = 0; i < contents.size(); ++i) {
            auto bytes = contents[i];
            bytes.push_back(std::uint8_t(round));
            pictures.push_back(fs::path(folder) / (std::to_string(i) + ".jpg"));
            std::ofstream(pictures.back(), std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        }
        state.ResumeTiming();
        std::clock_t cpuStart = std::clock();
        auto start = std::chrono::steady_clock::now();
        if (state.range(0) == 0) {
            for (const auto &p : pictures)
                benchmark::DoNotOptimize(ImageAnalyzer::analysis(p, std::nullopt));
        } else {
            benchmark::DoNotOptimize(ImageAnalyzer::analyses(pictures, std::nullopt));
        }
        realSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    }
    fs::remove_all(folder);
    state.counters["cores"] = realSeconds > 0 ? cpuSeconds / realSeconds : 0;
    state.SetItemsProcessed(state.iterations() * std::int64_t(contents.size()));
    state.SetLabel(state.range(0) == 0 ? "sample pictures, one at a time"
                                       : "sample pictures, one batch");
}

} // namespace

BENCHMARK(BM_AnalysesOfABook)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_ColdAnalysisWithoutText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRecognitionBothPasses)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_TextRecognitionFrenchCover)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WarmAnalysisFromMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarmAnalysisFromCacheFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheFilesOfABook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndHashPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
