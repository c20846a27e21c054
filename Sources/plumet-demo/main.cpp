// plumet-demo <sample book folder> <new book folder>
//
// Makes a book from a sample book's Markdown (Examples/a-tiny-seed): a cover
// page with the English cover picture and the other editions' covers as its
// per-edition pictures, then one page per story picture with the English text
// in one block and the other languages as further editions. It saves the
// book, loads it back, checks that the two are equal, saves again to show
// that nothing is rewritten, and prints a summary.
#include "Model/Book.hpp"
#include "Model/LanguageNames.hpp"
#include "SampleStory.hpp"
#include "Storage/BookIO.hpp"

#include <sys/stat.h>

#include <iostream>
#include <map>

namespace fs = std::filesystem;
using namespace plumet;

// English scenes decide the pages, and every listed language must have a readable index.md or the
// run stops.
static const std::vector<std::string> editions{"en", "fr", "xh"};

static std::map<std::string, SampleStory> readStories(const fs::path &sample) {
    std::map<std::string, SampleStory> stories;
    for (const std::string &lang : editions) {
        std::optional<SampleStory> story = SampleStory::read(sample / lang / "index.md");
        if (!story)
            throw std::runtime_error("cannot read " + (sample / lang / "index.md").string());
        stories.emplace(lang, std::move(*story));
    }
    return stories;
}

// Copies a picture into the book's "images" folder; only regular files.
static std::string copyPicture(const fs::path &sample, const fs::path &book,
                               const std::string &name) {
    fs::path source = sample / "images" / name;
    // symlink_status does not follow links, so a symbolic link fails here even when it points to a
    // regular file.
    if (!fs::is_regular_file(fs::symlink_status(source)))
        throw std::runtime_error("missing picture " + source.string());
    fs::create_directories(book / "images");
    fs::copy_file(source, book / "images" / name, fs::copy_options::overwrite_existing);
    return "images/" + name;
}

static Book makeBook(const fs::path &sample, const fs::path &folder) {
    std::map<std::string, SampleStory> stories = readStories(sample);
    Book book;
    book.languages = editions;
    for (const std::string &lang : editions)
        book.title[lang] = stories[lang].title;

    // The cover comes first in the order, and the page count printed later assumes exactly one
    // page before the story pages.
    Page cover{.id = book.newPageID(),
               .pageTemplate = Template::picture,
               .image = copyPicture(sample, folder, "cover.jpg")};
    for (const std::string &lang : editions) {
        if (lang != "en")
            cover.images[lang] = copyPicture(sample, folder, "cover-" + lang + ".jpg");
    }
    cover.picture = "The cover with the book's title painted in.";
    book.order.push_back(cover.id);
    book.pages[cover.id] = cover;

    // Each English scene becomes one page. Other languages join by the same picture file name, and
    // a language without such a scene with text has no entry in the block.
    for (const SampleStory::Scene &scene : stories["en"].scenes) {
        Page page{.id = book.newPageID(),
                  .pageTemplate = Template::bottom,
                  .image = copyPicture(sample, folder, scene.picture)};
        page.picture = scene.description;
        TextBlock block{
            .id = "text1", .fit = Fit::automatic, .zone = *defaultZone(Template::bottom)};
        for (const std::string &lang : editions) {
            // When a language uses one picture in several scenes, the last of them with text wins.
            for (const SampleStory::Scene &other : stories[lang].scenes) {
                if (other.picture == scene.picture && !other.text.empty())
                    block.text[lang] = other.text;
            }
        }
        page.blocks.push_back(block);
        book.order.push_back(page.id);
        book.pages[page.id] = page;
    }
    return book;
}

static std::map<fs::path, timespec> modificationTimes(const fs::path &folder) {
    std::map<fs::path, timespec> times;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        // st_mtim carries nanoseconds, so a save that rewrites a file within the same second still
        // shows.
        struct stat info {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
            times[entry.path()] = info.st_mtim;
    }
    return times;
}

static int run(const fs::path &sample, const fs::path &folder) {
    // The run refuses to write over an existing book.
    if (BookIO::isBook(folder))
        throw std::runtime_error(folder.string() + " already holds a book.");
    Book book = makeBook(sample, folder);
    BookIO::save(book, folder);
    Book loaded = BookIO::load(folder);
    if (!(loaded == book)) {
        std::cerr << "The loaded book differs from the saved one.\n";
        return 1;
    }
    // The times taken around the second save show whether saving an equal book touches any file.
    auto before = modificationTimes(folder);
    BookIO::save(loaded, folder);
    auto after = modificationTimes(folder);
    std::size_t rewritten = 0;
    for (const auto &[path, time] : after) {
        auto old = before.find(path);
        // A file counts as rewritten when it is new or when its seconds or nanoseconds changed;
        // files that the second save removes are not counted.
        rewritten += old == before.end() || old->second.tv_sec != time.tv_sec ||
                     old->second.tv_nsec != time.tv_nsec;
    }

    std::size_t pictures = 0;
    // Only regular files in images/ count as pictures.
    for (const auto &entry : fs::directory_iterator(folder / "images"))
        pictures += entry.is_regular_file();

    std::cout << "Book folder: " << folder.string() << "\n";
    std::cout << "Pages: " << loaded.order.size() << " (a cover page and "
              << loaded.order.size() - 1 << " story pages)\n";
    std::cout << "Editions:\n";
    for (const std::string &lang : loaded.languages) {
        std::size_t texts = 0;
        for (const Page &page : loaded.orderedPages()) {
            for (const TextBlock &block : page.blocks)
                texts += block.text.contains(lang);
        }
        std::cout << "  " << lang << " " << LanguageNames::name(lang) << ": \""
                  << loaded.titleFor(lang) << "\", " << texts << " text blocks\n";
    }
    std::cout << "Files: " << BookIO::bookFile << ", " << BookIO::charactersFile << ", "
              << loaded.pages.size() << " page files in pages/, " << pictures
              << " pictures in images/\n";
    std::cout << "Loaded back: equal to the saved book.\n";
    std::cout << "Saved again unchanged: " << rewritten << " files rewritten.\n";
    return 0;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: plumet-demo <sample book folder> <new book folder>\n";
        return 1;
    }
    try {
        // Both arguments become filesystem paths, and any exception from reading, copying, saving
        // or loading ends in one message and exit status 1.
        return run(argv[1], argv[2]);
    } catch (const std::exception &error) {
        std::cerr << "plumet-demo: " << error.what() << "\n";
        return 1;
    }
}
