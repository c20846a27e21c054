#pragma once

#include "Analysis/ImageAnalysis.hpp"
#include "Base/Image.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace plumet {

namespace Vision {
struct RecognizedLine;
}

// Reduces picture files to `ImageAnalysis` grids and keeps them: in a
// process-wide memory map and as files in a cache folder, both keyed by the
// picture's content. Any thread may call these functions.
namespace ImageAnalyzer {

// Analyses are shared, immutable values: callers hold them as long as they
// like without copying the grid.
using Analysis = std::shared_ptr<const ImageAnalysis>;

// The analysis of a picture file, from memory, the cache file in `cacheDir`
// ("analysis/<key>.plist") or computed; null when the file cannot be read or
// is no picture.
Analysis analysis(const std::filesystem::path &picture,
                  const std::optional<std::filesystem::path> &cacheDir);

// The analyses of several picture files, in their order, each as `analysis`
// gives it, but several at once: the pictures are hashed and looked up on a
// few threads, and the contents still to analyse are computed in parallel,
// each once, while the batch holds the compute lock for them all (a single
// analysis asked for meanwhile waits for the batch, and a picture the batch
// made is not computed again). For a whole book whose author waits for it.
std::vector<Analysis> analyses(const std::vector<std::filesystem::path> &pictures,
                               const std::optional<std::filesystem::path> &cacheDir);

// The text recognition engines that `analyses` computes `pictures` new
// pictures with, made from now on, on threads of their own: making them is
// the longest single step of a book's first analyses, and so it overlaps what
// the caller does before asking for them (reading the pictures out of a PDF).
// Until the batch is over, a recognition waits for one of them rather than
// make another. Going, it waits for those still being made and lets go of
// the idle engines but one of each pass.
class EnginesAhead {
  public:
    explicit EnginesAhead(int pictures);
    ~EnginesAhead();
    EnginesAhead(const EnginesAhead &) = delete;
    EnginesAhead &operator=(const EnginesAhead &) = delete;

  private:
    std::vector<std::thread> makers_;
};

// Whether asking for the analysis would not have to compute it. True for a
// file that cannot be read: there is nothing to wait for.
bool isReady(const std::filesystem::path &picture,
             const std::optional<std::filesystem::path> &cacheDir);

// Whether the file, as it is now, was analysed in this process and gave no
// picture: it is no picture, or its pixels do not decode. Its analysis is
// tried again whenever it is asked for, but whoever waits for it to be ready
// waits for ever. False for a file that cannot be read or is not yet tried.
bool gaveNoPicture(const std::filesystem::path &picture);

// Analyses the pictures one after another on a background thread and returns
// at once; `each` runs on that thread after every picture.
void prewarm(std::vector<std::filesystem::path> pictures,
             std::optional<std::filesystem::path> cacheDir,
             std::function<void(const std::filesystem::path &)> each);

// The content key of a picture's bytes: the first 12 bytes of their SHA-256 in
// lower-case hexadecimal, "-v" and the analysis version.
std::string cacheKey(std::span<const std::uint8_t> bytes);

// Cache files: a binary property list of the analysis, a dictionary of
// twelve entries ("cols", "rows", "pw", "ph", the grids "lum", "busy",
// "light", "subject", "r", "g", "b" and "words"), the same for every picture.
// Reading checks every size (1 to 256 columns and rows, arrays of exactly
// that many cells, a picture size that is not negative) and every value
// (each real a fraction from 0 to 1, no NaN nor infinity among them; light
// cells 0 or 1), passes over entries it does not know, and gives nothing for
// a file that fails any check or changes while it is read; the analysis read
// owns its bytes, whatever happens to the file later, and says nothing of a
// part missing (`analysis` tells that from the picture file). Writing
// replaces the file whole or leaves it, and reports nothing.
std::optional<ImageAnalysis> readCache(const std::filesystem::path &file);
void writeCache(const ImageAnalysis &analysis, const std::filesystem::path &file);

// Removes from the cache's folders the temporary files of cache files that
// processes killed before they put them in place left: named as temporary
// files (FileSystem::isTemporaryName), and held by no live writer
// (FileSystem::removeLeftover), for several processes may write analyses
// at once. Reports nothing.
void removeLeftovers(const std::filesystem::path &cacheDir);

// Computes the analysis of a picture file's bytes; nothing when they are not a
// picture or its size is not positive. Without `recognizeText` the words step
// is skipped (for measuring the rest alone).
std::optional<ImageAnalysis> compute(std::span<const std::uint8_t> data, bool recognizeText = true);

// The grid size for an upright picture size: 256 cells on the longer side and
// at least 8 on the shorter.
std::pair<int, int> gridSize(int pixelWidth, int pixelHeight);

// --- The subject map and the words (the vision steps of `compute`). ---

// Raises `subject` (cols × rows, row 0 at the top) from the foreground mask and
// the saliency map of the thumbnail.
void subjects(const RGBAImage &thumbnail, int cols, int rows, std::vector<float> &subject);

// The same from given maps: a cell becomes 1 where the foreground mask
// exceeds 0.5 anywhere among its sampled pixels, else at least 0.45 × its
// sampled saliency (at most 1). Values that are not finite count as 0.
void raiseSubjects(const std::optional<GrayImage> &foreground,
                   const std::optional<GrayImage> &saliency, int cols, int rows,
                   std::vector<float> &subject);

// Calls `action(cell index, value)` once per grid cell, row by row, with the
// largest value sampled from that cell's block of the buffer.
void sample(const GrayImage &buffer, int cols, int rows,
            const std::function<void(int, float)> &action);

// The words and the text boxes found in the thumbnail.
struct RecognizedWords {
    std::vector<ImageAnalysis::PictureWord> words;
    std::vector<NRect> boxes;
};
RecognizedWords recognizeWords(const RGBAImage &thumbnail);

// The rules applied to the recogniser's lines, pass after pass: a box for every
// line of confidence 0.3 or more holding a letter; a word for every line of
// confidence 0.5 or more with at least 4 letters, 3 of them different, whose
// box overlaps no word accepted before.
RecognizedWords acceptWords(const std::vector<std::vector<Vision::RecognizedLine>> &passes);

// How much the darkest and lightest parts of a box of the picture stand apart,
// from 0 (no more than texture does) to 1 (as text meant to be read).
float legibility(const RGBAImage &thumbnail, const Vision::RecognizedLine &box);

// Sets `subject` to 1 over the cells of a text box and one more cell on every side.
void markTextBox(const NRect &box, int cols, int rows, std::vector<float> &subject);

} // namespace ImageAnalyzer
} // namespace plumet
