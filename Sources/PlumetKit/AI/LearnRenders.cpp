#include "AI/LearnRenders.hpp"

#include "Export/Exporter.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"

namespace plumet {

LearnRenders::LearnRenders(const Book &book, const std::filesystem::path &root, double dpi)
    : folder_(std::filesystem::temp_directory_path() / ("plumet-learn-" + Hash::randomUUID())) {
    FileSystem::createPrivateFolder(folder_);
    try {
        for (const Page &page : book.orderedPages()) {
            if (page.image)
                pages_.push_back(page);
        }
        LayoutEngine engine(book, root);
        std::string lang = book.mainLanguage();
        for (const Page &page : pages_) {
            auto image = Exporter::renderPNG(page, engine, lang, dpi);
            if (!image)
                continue;
            std::filesystem::path file = folder_ / (page.id + ".png");
            Exporter::writePNG(*image, file);
            renders_.push_back(file);
        }
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

LearnRenders::~LearnRenders() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace plumet
