#include "Analysis/ImageAnalyzer.hpp"
#include "Analysis/ImageAnalyzerStages.hpp"
#include "Base/OrderedPipeline.hpp"
#include "Base/TwoStagePipeline.hpp"
#include "Platform/FileBytes.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/Plist/Plist.hpp"
#include "Platform/Plist/PlistView.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace plumet::ImageAnalyzer {

namespace {

// The process-wide memory of analyses. `computeLock` lets one analysis, or
// one batch of them, be computed at a time and is always taken before `lock`.
struct Memory {
    std::mutex lock;
    std::mutex computeLock;
    std::unordered_map<std::string, Analysis> analyses;
    // Contents that were read and gave no picture: no picture at all, or
    // pixels that did not decode. An analysis is still tried again for them
    // every time; this only tells a reader that waits for one that it waits
    // in vain.
    std::unordered_set<std::string> noPicture;
};

Memory &memory() {
    static Memory shared;
    return shared;
}

// Cache files outside these sizes are not ours (or are damaged): a grid has
// at most `ImageAnalysis::side` cells a side, and no grid is empty.
constexpr std::int64_t maxGridSide = ImageAnalysis::side;
// The largest file an analysis can make: 25 bytes a cell (six grids of
// floats and the light grid), and room for the words and the list's own
// structure, in any list format. A larger file is damaged and never read.
constexpr std::size_t maxCacheFileBytes =
    std::size_t(maxGridSide * maxGridSide) * 25 * 2 + (std::size_t(4) << 20);
// Every real an analysis holds is a fraction, 0 to 1: a colour component, a
// luminance, a subject's weight, the spread of luminances around a cell, a
// word's place in the picture. A weighted sum of fractions may come out a
// rounding step above 1 on another processor, and a file that holds what an
// analysis made there is sound.
constexpr float mostFraction = 1.0f + 1.0f / 4096;

} // namespace

static std::string keyOf(const Hash::Digest &digest) {
    return Hash::hex(digest.data(), 12) + "-v" + std::to_string(ImageAnalysis::version);
}

std::string cacheKey(std::span<const std::uint8_t> bytes) {
    return keyOf(Hash::sha256({reinterpret_cast<const char *>(bytes.data()), bytes.size()}));
}

static std::filesystem::path cacheFile(const std::filesystem::path &cacheDir,
                                       const std::string &key) {
    return cacheDir / "analysis" / (key + ".plist");
}

static Analysis remembered(const std::string &key) {
    std::lock_guard guard(memory().lock);
    auto found = memory().analyses.find(key);
    return found == memory().analyses.end() ? nullptr : found->second;
}

static void remember(const std::string &key, const Analysis &analysis) {
    std::lock_guard guard(memory().lock);
    memory().analyses[key] = analysis;
    memory().noPicture.erase(key);
}

static void rememberNoPicture(const std::string &key) {
    std::lock_guard guard(memory().lock);
    memory().noPicture.insert(key);
}

// A picture file's content as one read of it tells: its key, and how its
// picture falls short, which no cache file says, as far as the file's
// markers tell it (ImageCodec::FileContent).
struct FileKey {
    std::string key;
    std::optional<PictureFlaw> flaw;
};

// The key of a picture file's content; absent when it cannot be read.
static std::optional<FileKey> fileKey(const std::filesystem::path &picture) {
    std::optional<ImageCodec::FileContent> content = ImageCodec::fileContent(picture);
    if (!content)
        return std::nullopt;
    return FileKey{keyOf(content->digest), content->flaw};
}

// The rule a "whole" note was made by, part of its name. Earlier builds
// noted contents whose data their decoder found damaged, which this rule
// tells, so their notes are passed over.
constexpr int wholeRule = 2;

// For each content whose picture decoded whole, an empty file in the
// cache's "whole" folder says so: which JPEGs are whole only their decoder
// can tell, which takes several times as long as reading the file for its
// key, and this way each content is decoded for it once, not in every
// process that reads its analysis. The analyses' folder holds only their
// files, of the format other programs write too.
static std::filesystem::path wholeFile(const std::filesystem::path &cacheDir,
                                       const std::string &key) {
    return cacheDir / "whole" / (key + "-" + std::to_string(wholeRule));
}

// Like the analyses' folder, only the cache's own folders are made: never
// the book folder anew at its old path, when the author moved it meanwhile.
static void keepWhole(const std::filesystem::path &cacheDir, const std::string &key) {
    std::error_code ec;
    std::filesystem::create_directory(cacheDir, ec);
    std::filesystem::create_directory(cacheDir / "whole", ec);
    if (!std::filesystem::is_directory(cacheDir / "whole", ec))
        return;
    try {
        FileSystem::writeAtomically(wholeFile(cacheDir, key), {});
    } catch (const std::system_error &) {
    }
}

// How the content `file` of `picture` falls short: as its markers tell
// it, else as the "whole" folder tells it, else as its decoder tells it
// now (and noted when it is whole). A file changed since it was read for
// its key is judged as it is now and noted nowhere.
static PictureFlaw judgedFlaw(const FileKey &file, const std::filesystem::path &picture,
                              const std::filesystem::path &cacheDir) {
    if (file.flaw)
        return *file.flaw;
    std::error_code ec;
    if (std::filesystem::exists(wholeFile(cacheDir, file.key), ec))
        return PictureFlaw::none;
    auto bytes = ImageCodec::readFile(picture);
    if (!bytes)
        return PictureFlaw::none;
    const PictureFlaw flaw = ImageCodec::flaw(*bytes);
    if (flaw == PictureFlaw::none && cacheKey(*bytes) == file.key)
        keepWhole(cacheDir, file.key);
    return flaw;
}

// The analysis of the content `file` of `picture` from memory or from its
// cache file, which is then remembered; null when it has to be computed.
static Analysis known(const FileKey &file, const std::filesystem::path &picture,
                      const std::optional<std::filesystem::path> &cacheDir) {
    if (Analysis found = remembered(file.key))
        return found;
    if (!cacheDir)
        return nullptr;
    auto cached = readCache(cacheFile(*cacheDir, file.key));
    if (!cached)
        return nullptr;
    // The file holds the twelve entries of the format, which cannot tell a
    // picture cut short or damaged (earlier builds and other programs write
    // the same for one); the picture's own bytes tell it.
    cached->flaw = judgedFlaw(file, picture, *cacheDir);
    auto shared = std::make_shared<const ImageAnalysis>(std::move(*cached));
    remember(file.key, shared);
    return shared;
}

// A picture's bytes, read again to be kept while its analysis, which takes
// far longer, is computed, and their key: a file changed since it was looked
// up is analysed as it is now. Absent when the file cannot be read.
struct Content {
    std::string key;
    std::vector<std::uint8_t> bytes;
};
static std::optional<Content> contentOf(const std::filesystem::path &picture) {
    auto bytes = ImageCodec::readFile(picture);
    if (!bytes)
        return std::nullopt;
    std::string key = cacheKey(*bytes);
    return Content{std::move(key), std::move(*bytes)};
}

// The cache folder lies in a book folder the author may move or rename
// while a picture is analysed: only the cache's own folders are made, never
// the book folder anew at its old path.
static bool cacheFolderMade(const std::filesystem::path &cacheDir) {
    std::error_code error;
    std::filesystem::create_directory(cacheDir, error);
    std::filesystem::create_directory(cacheDir / "analysis", error);
    return std::filesystem::is_directory(cacheDir / "analysis", error);
}

// Stores and remembers the analysis computed of the content `key`.
static Analysis keep(const std::string &key, ImageAnalysis computed,
                     const std::optional<std::filesystem::path> &cacheDir) {
    if (cacheDir && cacheFolderMade(*cacheDir)) {
        writeCache(computed, cacheFile(*cacheDir, key));
        if (computed.flaw == PictureFlaw::none)
            keepWhole(*cacheDir, key);
    }
    auto shared = std::make_shared<const ImageAnalysis>(std::move(computed));
    remember(key, shared);
    return shared;
}

// Computes, stores and remembers the analysis of `picture`, whose content had
// the key `key`. The caller holds the compute lock.
static Analysis computeAndKeep(const std::filesystem::path &picture, const std::string &key,
                               const std::optional<std::filesystem::path> &cacheDir) {
    // Another thread may have computed it while this one waited.
    if (Analysis found = remembered(key))
        return found;
    auto content = contentOf(picture);
    if (!content)
        return nullptr;
    auto computed = compute(content->bytes);
    if (!computed) {
        rememberNoPicture(content->key);
        return nullptr;
    }
    return keep(content->key, std::move(*computed), cacheDir);
}

Analysis analysis(const std::filesystem::path &picture,
                  const std::optional<std::filesystem::path> &cacheDir) {
    std::optional<FileKey> file = fileKey(picture);
    if (!file)
        return nullptr;
    if (Analysis found = known(*file, picture, cacheDir))
        return found;
    std::lock_guard computing(memory().computeLock);
    return computeAndKeep(picture, file->key, cacheDir);
}

// The cores a batch works on, at most eight.
static int batchCores() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)); }

// A batch computes its pictures in two steps (see ImageAnalyzerStages.hpp),
// each on half of the cores: all but the latin text pass, then the latin
// pass on as many workers as it has engines. A latin engine takes most of a
// second of a core to make, and the cores that the first step leaves make
// them meanwhile; more workers there only slowed the making down. Making a
// fourth latin engine costs another such second and some 90 MB, and is paid
// back by the latin pass of a book running on as many cores as the first
// step. The cyrillic engines, a tenth as long to make, serve the first step's
// reading and the second's scoring: three of them keep both going. The first
// step gets ahead of the second by a few pictures a worker, each holding its
// thumbnail.
static int firstStepThreads() { return std::max(1, batchCores() / 2); }
static int latinEngines() { return std::max(1, batchCores() / 2); }
static int cyrillicEngines() { return std::max(1, batchCores() * 3 / 8); }
static int mostHalfway() { return 3 * firstStepThreads(); }

// Computes the pictures `todo` (indices into `pictures`) into `result`.
static void computeBatch(const std::vector<std::filesystem::path> &pictures,
                         const std::vector<int> &todo, const std::vector<std::string> &keys,
                         const std::optional<std::filesystem::path> &cacheDir,
                         std::vector<Analysis> &result) {
    struct Started {
        std::string key;
        Halfway halfway;
    };
    auto start = [&](int j) -> std::optional<Started> {
        const int i = todo[std::size_t(j)];
        if (Analysis found = remembered(keys[std::size_t(j)])) {
            result[std::size_t(i)] = std::move(found);
            return std::nullopt;
        }
        auto content = contentOf(pictures[std::size_t(i)]);
        if (!content)
            return std::nullopt;
        auto halfway = computeUntilLatin(content->bytes);
        if (!halfway) {
            rememberNoPicture(content->key);
            return std::nullopt;
        }
        return Started{std::move(content->key), std::move(*halfway)};
    };
    auto finish = [&](int j, Started started) {
        result[std::size_t(todo[std::size_t(j)])] =
            keep(started.key, computeRest(std::move(started.halfway)), cacheDir);
    };
    runInTwoStages(int(todo.size()), firstStepThreads(), latinEngines(), mostHalfway(), start,
                   finish);
}

std::vector<Analysis> analyses(const std::vector<std::filesystem::path> &pictures,
                               const std::optional<std::filesystem::path> &cacheDir) {
    struct Lookup {
        std::optional<FileKey> file;
        Analysis found;
    };
    const int count = int(pictures.size());
    std::vector<Lookup> lookups(pictures.size());
    // First what memory and the cache files know, one picture per core: for
    // a book analysed before, hashing and reading are all the work.
    runOrdered(
        count, batchCores(), [](int i) { return i; },
        [&](int i) {
            Lookup lookup{fileKey(pictures[std::size_t(i)]), nullptr};
            if (lookup.file)
                lookup.found = known(*lookup.file, pictures[std::size_t(i)], cacheDir);
            return lookup;
        },
        [&](int i, Lookup &lookup) { lookups[std::size_t(i)] = std::move(lookup); });

    // Then each content still missing, once, all at once. The batch is the
    // one computation running: others wait for it and then find its results.
    std::vector<Analysis> result(pictures.size());
    std::vector<int> first;
    std::vector<int> again;
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        Lookup &lookup = lookups[std::size_t(i)];
        if (lookup.found)
            result[std::size_t(i)] = std::move(lookup.found);
        else if (lookup.file)
            (seen.insert(lookup.file->key).second ? first : again).push_back(i);
    }
    if (first.empty())
        return result;
    std::vector<std::string> keys;
    for (int i : first)
        keys.push_back(lookups[std::size_t(i)].file->key);
    std::lock_guard computing(memory().computeLock);
    {
        // Made ahead (unless the caller has them made already), the engines
        // are the batch's: a worker waits for one of them rather than make its
        // own, and the spare ones go with the batch.
        EnginesAhead engines(int(first.size()));
        computeBatch(pictures, first, keys, cacheDir, result);
    }
    // A second picture of a content computed above finds it in memory (unless
    // the first file changed meanwhile: then it is computed now).
    for (int i : again)
        result[std::size_t(i)] =
            computeAndKeep(pictures[std::size_t(i)], lookups[std::size_t(i)].file->key, cacheDir);
    return result;
}

EnginesAhead::EnginesAhead(int pictures) {
    // The slow pass first, each engine on a thread of its own. A failure (no
    // analysis module, no memory) is met again, and reported, by the analysis
    // that needs the engine; a thread that cannot start leaves its engine to
    // be made when needed.
    try {
        for (auto pass : {Vision::TextPass::latin, Vision::TextPass::cyrillic}) {
            int each = std::min(pictures, pass == Vision::TextPass::latin ? latinEngines()
                                                                          : cyrillicEngines());
            for (int i = 0; i < each; ++i)
                makers_.emplace_back([pass, each] {
                    try {
                        Vision::TextRecognizer::makeEngineAhead(pass, each);
                    } catch (...) {
                    }
                });
        }
    } catch (const std::system_error &) {
    }
}

EnginesAhead::~EnginesAhead() {
    for (std::thread &maker : makers_)
        maker.join();
    // Engines made for pictures that needed fewer go with the batch's spare
    // ones. Nothing was made when no thread started, and no analysis module
    // may be loaded: then there is nothing to let go of.
    if (makers_.empty())
        return;
    try {
        Vision::TextRecognizer::releaseSpareEngines();
    } catch (...) {
    }
}

bool isReady(const std::filesystem::path &picture,
             const std::optional<std::filesystem::path> &cacheDir) {
    std::optional<FileKey> file = fileKey(picture);
    if (!file)
        return true;
    if (remembered(file->key))
        return true;
    if (!cacheDir)
        return false;
    std::error_code ec;
    return std::filesystem::exists(cacheFile(*cacheDir, file->key), ec);
}

bool gaveNoPicture(const std::filesystem::path &picture) {
    std::optional<FileKey> file = fileKey(picture);
    if (!file)
        return false;
    std::lock_guard guard(memory().lock);
    return memory().noPicture.count(file->key) > 0;
}

void prewarm(std::vector<std::filesystem::path> pictures,
             std::optional<std::filesystem::path> cacheDir,
             std::function<void(const std::filesystem::path &)> each) {
    std::thread([pictures = std::move(pictures), cacheDir = std::move(cacheDir),
                 each = std::move(each)] {
        for (const auto &picture : pictures) {
            // An exception leaving this detached thread would end the whole
            // process (a broken install's missing analysis module, memory);
            // the picture is then simply not warm, and the next synchronous
            // request for it reports the error to its caller.
            try {
                analysis(picture, cacheDir);
            } catch (...) {
            }
            if (each)
                each(picture);
        }
    }).detach();
}

// --- Cache files ---

static PlistValue::Data floatData(const CellValues<float> &values) {
    PlistValue::Data data;
    data.reserve(values.size() * 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto bits = std::bit_cast<std::uint32_t>(values[i]);
        for (int shift : {0, 8, 16, 24})
            data.push_back(std::uint8_t(bits >> shift));
    }
    return data;
}

// A grid of `count` cells from the cache file's bytes: read where they lie
// when `owner` keeps them, and the host reads the file's order (the files
// hold little-endian 32-bit floats); else copied out.
template <class T>
static std::optional<CellValues<T>> gridFrom(const PlistView *value, std::size_t count,
                                             const std::shared_ptr<const void> &owner) {
    const auto *data = value ? value->get<PlistView::Data>() : nullptr;
    if (!data || data->size() != count * sizeof(T))
        return std::nullopt;
    constexpr bool sameOrder = sizeof(T) == 1 || std::endian::native == std::endian::little;
    if (owner && sameOrder)
        return CellValues<T>::inPlace(owner, data->data(), count);
    std::vector<T> values(count);
    if constexpr (sameOrder) {
        std::memcpy(values.data(), data->data(), data->size());
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t *p = data->data() + i * 4;
            std::uint32_t bits = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                 std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
            values[i] = std::bit_cast<T>(bits);
        }
    }
    return CellValues<T>(std::move(values));
}

// Whether every value is a fraction, 0 to `mostFraction`; false for a value
// that is no number (NaN). A cache file is outside input, and one such value
// spoils every sum over its grid (a place's share of the subject, its
// contrast), so that the layout and the check pass over what they should see.
// The reals are compared as their bits, which order the reals from 0 up as
// their values do and put every negative real and every NaN above the
// largest fraction's (-0, which is 0, aside): the loop then runs a vector at a
// time.
static bool allFractions(const CellValues<float> &values) {
    constexpr auto most = std::bit_cast<std::uint32_t>(mostFraction);
    constexpr auto negativeZero = std::bit_cast<std::uint32_t>(-0.0f);
    std::uint32_t outside = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        auto bits = std::bit_cast<std::uint32_t>(values[i]);
        outside |= std::uint32_t(bits > most) & std::uint32_t(bits != negativeZero);
    }
    return outside == 0;
}

// Whether every cell of a grid of flags is 0 or 1.
static bool allFlags(const CellValues<std::uint8_t> &values) {
    std::uint8_t outside = 0;
    for (std::size_t i = 0; i < values.size(); ++i)
        outside |= std::uint8_t(values[i] > 1);
    return outside == 0;
}

static std::optional<std::int64_t> integer(const PlistView *value) {
    if (!value)
        return std::nullopt;
    if (const auto *i = value->get<std::int64_t>())
        return *i;
    return std::nullopt;
}

static std::optional<double> number(const PlistView &value) {
    if (const auto *d = value.get<double>())
        return *d;
    if (const auto *i = value.get<std::int64_t>())
        return double(*i);
    return std::nullopt;
}

static bool isFraction(double value) { return value >= 0 && value <= double(mostFraction); }

// The words of the list; absent when a word's box is not within the picture
// (a number that is no fraction damages the file, as in a grid).
static std::optional<std::vector<ImageAnalysis::PictureWord>> wordsFrom(const PlistView *value) {
    std::vector<ImageAnalysis::PictureWord> words;
    const auto *array = value ? value->get<PlistView::Array>() : nullptr;
    if (!array)
        return words;
    for (const auto &element : *array)
        if (!element.get<PlistView::Dict>())
            return words; // none at all
    for (const auto &element : *array) {
        const PlistView *text = element.find("t");
        const PlistView *box = element.find("box");
        const auto *numbers = box ? box->get<PlistView::Array>() : nullptr;
        if (!text || !text->get<std::string>() || !numbers || numbers->size() != 4)
            continue;
        std::optional<double> x = number((*numbers)[0]), y = number((*numbers)[1]),
                              w = number((*numbers)[2]), h = number((*numbers)[3]);
        if (!x || !y || !w || !h)
            continue;
        if (!isFraction(*x) || !isFraction(*y) || !isFraction(*w) || !isFraction(*h))
            return std::nullopt;
        words.push_back({*text->get<std::string>(), NRect{*x, *y, *w, *h}});
    }
    return words;
}

// The analysis of a cache file's bytes; absent when they hold none. Its grids
// are read in place when `owner` keeps the bytes.
static std::optional<ImageAnalysis> fromCacheBytes(std::span<const std::uint8_t> bytes,
                                                   const std::shared_ptr<const void> &owner) {
    // Our own files are binary property lists, read in place; any other list
    // goes through the general reader.
    std::optional<PlistValue> owned;
    std::optional<PlistView> root = Plist::readBinaryInPlace(bytes);
    bool inPlace = root.has_value();
    if (!root) {
        owned = Plist::read(bytes);
        if (owned)
            root = Plist::view(*owned);
    }
    if (!root || !root->get<PlistView::Dict>())
        return std::nullopt;
    auto cols = integer(root->find("cols"));
    auto rows = integer(root->find("rows"));
    if (!cols || !rows || *cols < 1 || *cols > maxGridSide || *rows < 1 || *rows > maxGridSide)
        return std::nullopt;

    ImageAnalysis a;
    a.cols = int(*cols);
    a.rows = int(*rows);
    std::size_t n = std::size_t(a.cols) * std::size_t(a.rows);
    // Grids of a list read by the general reader live in it, and it goes.
    std::shared_ptr<const void> keeper = inPlace ? owner : nullptr;
    std::pair<const char *, CellValues<float> *> floatFields[] = {
        {"lum", &a.lum}, {"busy", &a.busy}, {"subject", &a.subject},
        {"r", &a.r},     {"g", &a.g},       {"b", &a.b}};
    for (auto &[key, target] : floatFields) {
        auto values = gridFrom<float>(root->find(key), n, keeper);
        if (!values || !allFractions(*values))
            return std::nullopt;
        *target = std::move(*values);
    }
    auto light = gridFrom<std::uint8_t>(root->find("light"), n, keeper);
    if (!light || !allFlags(*light))
        return std::nullopt;
    a.light = std::move(*light);
    auto words = wordsFrom(root->find("words"));
    if (!words)
        return std::nullopt;
    a.words = std::move(*words);
    // The picture's size, 0 when the file does not say it; never negative.
    for (auto [key, target] : {std::pair("pw", &a.pixelWidth), std::pair("ph", &a.pixelHeight)}) {
        std::int64_t size = integer(root->find(key)).value_or(0);
        if (size < 0 || size > INT32_MAX)
            return std::nullopt;
        *target = int(size);
    }
    return a;
}

std::optional<ImageAnalysis> readCache(const std::filesystem::path &file) {
    // Read, never mapped: a cache file is outside input, and another program
    // may write it in place (`cp` over it, `rsync --inplace`). A mapping of a
    // file cut short meanwhile ends the process on reading its lost end, and
    // the grids of a mapped file would change under their analysis. A file
    // that changes while it is read is damaged, like any other whose list
    // does not hold together.
    auto read = FileBytes::read(file, maxCacheFileBytes);
    if (!read)
        return std::nullopt;
    return fromCacheBytes(read->bytes(), read);
}

static PlistValue cacheDictionary(const ImageAnalysis &a) {
    PlistValue::Array words;
    for (const auto &word : a.words)
        words.push_back(PlistValue::Dict{
            {"t", word.text},
            {"box", PlistValue::Array{word.box.x, word.box.y, word.box.w, word.box.h}}});
    return PlistValue::Dict{
        {"cols", a.cols},
        {"rows", a.rows},
        {"pw", a.pixelWidth},
        {"ph", a.pixelHeight},
        {"lum", floatData(a.lum)},
        {"busy", floatData(a.busy)},
        {"light", PlistValue::Data(a.light.values())},
        {"subject", floatData(a.subject)},
        {"r", floatData(a.r)},
        {"g", floatData(a.g)},
        {"b", floatData(a.b)},
        {"words", std::move(words)},
    };
}

void writeCache(const ImageAnalysis &analysis, const std::filesystem::path &file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto bytes = Plist::writeBinary(cacheDictionary(analysis));
    if (bytes.empty())
        return;
    // Readers see the old file or the new one, never half of one; a cache
    // that cannot be written is computed again next time.
    try {
        FileSystem::writeAtomically(
            file, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    } catch (const std::system_error &) {
    }
}

void removeLeftovers(const std::filesystem::path &cacheDir) {
    for (const char *folder : {"analysis", "whole"})
        FileSystem::removeLeftoverReplacements(cacheDir / folder,
                                               [](std::string_view) { return false; });
}

} // namespace plumet::ImageAnalyzer
