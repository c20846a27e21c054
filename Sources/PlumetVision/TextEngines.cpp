#include "VisionModule.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

namespace plumet::VisionModule {

using Vision::RecognizedLine;
using Vision::TextPass;

namespace {

struct TessDeleter {
    void operator()(tesseract::TessBaseAPI *api) const {
        api->End();
        delete api;
    }
};
using TessPtr = std::unique_ptr<tesseract::TessBaseAPI, TessDeleter>;

struct TextDeleter {
    void operator()(char *text) const { delete[] text; }
};
using TessText = std::unique_ptr<char, TextDeleter>;

// Lines lower than this share of the picture's height are texture, not lettering.
constexpr double minimumLineHeight = 0.02;

// The engines of one pass. An engine is not safe for concurrent use, so each
// recognition borrows one for itself: an idle one when there is one, else a
// new one, unless the pass has as many as were asked for ahead (made or being
// made): then it waits for one of them. So a process keeps as many as it ran
// recognitions of the pass at once (one for analyses one at a time), or as
// many as a batch of analyses asked for, each made once and used again for
// the next picture.
struct EnginePool {
    std::mutex lock;
    std::condition_variable returned;
    std::vector<TessPtr> idle;
    bool anyMade = false;    // the pass can run
    bool cannotMake = false; // making one more engine failed
    int engines = 0;         // made and not ended, idle or busy
    int making = 0;          // being made now
    int wanted = 0;          // asked for ahead: no recognition makes more
};

} // namespace

static std::filesystem::path tessdataFolder() {
    std::vector<std::filesystem::path> candidates;
    if (const char *prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) {
        candidates.emplace_back(prefix);
        candidates.emplace_back(std::filesystem::path(prefix) / "tessdata");
    }
    candidates.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    candidates.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
    candidates.emplace_back("/usr/share/tessdata");
    for (const auto &folder : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(folder / "eng.traineddata", ec) ||
            std::filesystem::exists(folder / "rus.traineddata", ec))
            return folder;
    }
    return candidates.front();
}

// The pass's languages whose data is installed, joined as Tesseract wants them.
static std::string installedLanguages(const std::filesystem::path &folder, TextPass pass) {
    std::string joined;
    for (const auto &code : Vision::TextRecognizer::languages(pass)) {
        std::error_code ec;
        if (!std::filesystem::exists(folder / (code + ".traineddata"), ec))
            continue;
        if (!joined.empty())
            joined += '+';
        joined += code;
    }
    return joined;
}

// Tesseract's output file is a setting of the whole process that every engine
// reads as it works: it is set once, before the first engine is made, and
// engines can then be made on several threads at once.
static void silenceTesseract() {
    static std::once_flag once;
    std::call_once(once, [] { tesseract::TessBaseAPI().SetVariable("debug_file", "/dev/null"); });
}

static TessPtr makeEngine(TextPass pass) {
    silenceTesseract();
    std::filesystem::path folder = tessdataFolder();
    std::string langs = installedLanguages(folder, pass);
    if (langs.empty())
        return nullptr;
    TessPtr api(new tesseract::TessBaseAPI());
    // With Tesseract 5.3 these three settings turn nothing off; they stay so
    // that the engines, and every analysis, stay exactly as they are. The two
    // dictionary settings steer only the legacy engine's dictionaries, which
    // an LSTM-only engine never loads: its recogniser loads its own word,
    // number and punctuation dictionaries with its own default settings,
    // whatever these say. And making an engine builds the adaptive
    // classifier's empty templates whatever the third says (5.3 no longer
    // asks it there); the LSTM recogniser never consults that classifier.
    std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg",
                                      "classify_enable_adaptive_matcher"};
    std::vector<std::string> values = {"0", "0", "0"};
    std::string path = folder.string();
    if (api->Init(path.c_str(), langs.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                  &values, false) != 0)
        return nullptr;
    api->SetVariable("tessedit_do_invert", "0");
    api->SetPageSegMode(tesseract::PSM_AUTO);
    return api;
}

static EnginePool &pool(TextPass pass) {
    static EnginePool pools[2];
    return pools[pass == TextPass::cyrillic ? 0 : 1];
}

// Makes an engine of the pass with the pool's count of engines in making
// raised meanwhile; the engine, or null when none can be made (and then no
// other is tried).
static TessPtr madeFor(EnginePool &pool, TextPass pass, std::unique_lock<std::mutex> &guard) {
    ++pool.making;
    guard.unlock();
    TessPtr made;
    try {
        made = makeEngine(pass);
    } catch (...) {
        guard.lock();
        --pool.making;
        pool.returned.notify_all();
        throw;
    }
    guard.lock();
    --pool.making;
    if (made) {
        pool.anyMade = true;
        ++pool.engines;
    } else {
        pool.cannotMake = true;
    }
    pool.returned.notify_all();
    return made;
}

// An engine of the pass held by one recognition, given back to its pool when
// the recognition ends; none when the pass cannot run.
class BorrowedEngine {
  public:
    explicit BorrowedEngine(TextPass pass) : pool_(pool(pass)) {
        std::unique_lock guard(pool_.lock);
        while (pool_.idle.empty()) {
            // Without what one more engine needs (its language data, memory),
            // a recognition waits for one of those made before, and reads
            // nothing when there are none and none is being made.
            if (pool_.cannotMake) {
                if (!pool_.anyMade && pool_.making == 0)
                    return;
                pool_.returned.wait(guard);
                continue;
            }
            // Each engine takes a second of a core and tens of megabytes:
            // a batch asks for as many as keep its cores busy.
            if (pool_.engines + pool_.making >= pool_.wanted && pool_.wanted > 0) {
                pool_.returned.wait(guard);
                continue;
            }
            api_ = madeFor(pool_, pass, guard);
            if (api_)
                return;
        }
        api_ = std::move(pool_.idle.back());
        pool_.idle.pop_back();
    }
    ~BorrowedEngine() {
        if (!api_)
            return;
        api_->Clear();
        std::lock_guard guard(pool_.lock);
        pool_.idle.push_back(std::move(api_));
        pool_.returned.notify_one();
    }
    BorrowedEngine(const BorrowedEngine &) = delete;
    BorrowedEngine &operator=(const BorrowedEngine &) = delete;

    tesseract::TessBaseAPI *get() const { return api_.get(); }

  private:
    EnginePool &pool_;
    TessPtr api_;
};

void makeEngineAhead(TextPass pass, int count) {
    EnginePool &engines = pool(pass);
    std::unique_lock guard(engines.lock);
    engines.wanted = std::max(engines.wanted, count);
    if (engines.cannotMake || engines.engines + engines.making >= count)
        return;
    if (TessPtr made = madeFor(engines, pass, guard)) {
        engines.idle.push_back(std::move(made));
        engines.returned.notify_one();
    }
}

bool isAvailable(TextPass pass) {
    {
        std::lock_guard guard(pool(pass).lock);
        if (pool(pass).anyMade)
            return true;
    }
    return BorrowedEngine(pass).get() != nullptr;
}

// Ending an engine takes a while (tens of milliseconds for one of many
// languages), and they end one a thread, all at once.
static void endTogether(std::vector<TessPtr> engines) {
    std::vector<std::thread> enders;
    for (TessPtr &engine : engines) {
        // An engine whose thread cannot start ends here, with its task.
        try {
            enders.emplace_back([ending = std::move(engine)]() mutable { ending.reset(); });
        } catch (const std::system_error &) {
        }
    }
    for (std::thread &ender : enders)
        ender.join();
}

void releaseSpareEngines() {
    std::vector<TessPtr> spare; // ended outside the locks
    for (TextPass pass : {TextPass::cyrillic, TextPass::latin}) {
        EnginePool &engines = pool(pass);
        std::lock_guard guard(engines.lock);
        engines.wanted = 0;
        if (engines.idle.size() <= 1)
            continue;
        engines.engines -= int(engines.idle.size()) - 1;
        spare.insert(spare.end(), std::make_move_iterator(engines.idle.begin() + 1),
                     std::make_move_iterator(engines.idle.end()));
        engines.idle.resize(1);
    }
    endTogether(std::move(spare));
}

struct PixDeleter {
    void operator()(Pix *pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Gives Tesseract the picture as the 32-bit RGB image it would make of 8-bit
// RGB bytes (red in the high byte, the lowest byte 0), in one pass over the
// pixels instead of a byte at a time. Premultiplied: transparent is black, as
// the analysis sees it. False when there is no memory for it.
static bool setPicture(tesseract::TessBaseAPI &api, const RGBAImage &image) {
    PixPtr pix(pixCreateNoInit(image.width, image.height, 32));
    if (!pix)
        return false;
    l_uint32 *data = pixGetData(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t *row = image.pixels.data() + std::size_t(y) * image.width;
        l_uint32 *line = data + std::size_t(y) * wordsPerLine;
        for (int x = 0; x < image.width; ++x)
            line[x] = row[x] << 8;
    }
    api.SetImage(pix.get());
    api.SetSourceResolution(96);
    return true;
}

// A line is as sure as its least sure word. Painted textures (grass, leaves
// in a row) read as lines of which some "word" is always a guess, while
// lettering reads surely word for word.
static float lineConfidence(const tesseract::ResultIterator &line) {
    tesseract::ResultIterator word(line);
    float least = 1;
    bool any = false;
    do {
        TessText text(word.GetUTF8Text(tesseract::RIL_WORD));
        bool blank = !text || std::string_view(text.get()).find_first_not_of(" \t\r\n") ==
                                  std::string_view::npos;
        if (!blank) {
            least = std::min(least,
                             std::clamp(word.Confidence(tesseract::RIL_WORD) / 100.0f, 0.0f, 1.0f));
            any = true;
        }
    } while (!word.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_WORD) &&
             word.Next(tesseract::RIL_WORD));
    if (!any)
        return std::clamp(line.Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f);
    return least;
}

// Tesseract's recogniser runs parts of every line on a team of OpenMP
// threads, which meet many times a line; our recognitions already run several
// at once (two passes a picture, several pictures a batch), and on cores busy
// with them a team's meeting costs more than it brings: a first import took a
// third more processor time and longer with teams. So a recognition's parallel
// regions run on its own thread alone, no region being active. The setting
// belongs to the calling thread, so it is made before every recognition;
// OpenMP is found at run time because only Tesseract links it.
static void keepOpenMPToThisThread() {
    using SetLevels = void (*)(int);
    static auto setLevels =
        reinterpret_cast<SetLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
    if (setLevels)
        setLevels(0);
}

static std::vector<RecognizedLine>
readLinesWith(tesseract::TessBaseAPI &api, const RGBAImage &image, tesseract::PageSegMode mode) {
    std::vector<RecognizedLine> lines;
    keepOpenMPToThisThread();
    api.SetPageSegMode(mode);
    if (api.Recognize(nullptr) != 0)
        return lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(tesseract::RIL_TEXTLINE))
        return lines;
    do {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            continue;
        double height = double(bottom - top) / image.height;
        if (height < minimumLineHeight)
            continue;
        TessText text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
        if (!text)
            continue;
        lines.push_back({text.get(), lineConfidence(*it), double(left) / image.width,
                         double(top) / image.height, double(right - left) / image.width, height});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

std::vector<RecognizedLine> readLines(const RGBAImage &image, TextPass pass) {
    if (image.width <= 0 || image.height <= 0)
        return {};
    BorrowedEngine engine(pass);
    if (!engine.get())
        return {};
    if (!setPicture(*engine.get(), image))
        return {};
    return readLinesWith(*engine.get(), image, tesseract::PSM_AUTO);
}

static float boxConfidenceWith(tesseract::TessBaseAPI &api, const RGBAImage &image,
                               const RecognizedLine &box) {
    int left = std::clamp(int(box.x * image.width), 0, image.width - 1);
    int top = std::clamp(int(box.y * image.height), 0, image.height - 1);
    int width = std::clamp(int(std::ceil(box.w * image.width)), 1, image.width - left);
    int height = std::clamp(int(std::ceil(box.h * image.height)), 1, image.height - top);
    api.SetRectangle(left, top, width, height);
    float best = 0;
    for (const auto &line : readLinesWith(api, image, tesseract::PSM_SINGLE_LINE))
        best = std::max(best, line.confidence);
    return best;
}

float boxConfidence(const RGBAImage &image, TextPass pass, const RecognizedLine &box) {
    if (image.width <= 0 || image.height <= 0)
        return 0;
    BorrowedEngine engine(pass);
    if (!engine.get())
        return 0;
    if (!setPicture(*engine.get(), image))
        return 0;
    return boxConfidenceWith(*engine.get(), image, box);
}

} // namespace plumet::VisionModule
