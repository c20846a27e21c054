/*
 * Reads a PDF's text through Poppler and hands it out page by page as lines with rectangles in the
 * shown page's coordinates. `openText` silences Poppler's messages, loads the file once and wraps
 * the document in `PopplerPages`. Each page query then makes a fresh Poppler page for the index
 * asked and frees it on return. `lines` joins Poppler's words into lines by vertical overlap and
 * keeps the font of each line's first word.
 */
#include "PDFModule.hpp"

#include "Platform/PDFReader/PDFPageView.hpp"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <cmath>
#include <mutex>

namespace plumet::PDFModule {

// Poppler reports damaged input on standard error unless it is given an
// error function; the library never prints, so its reports are dropped.
static void ignorePopplerMessage(const std::string &, void *) {}

static void silencePoppler() {
    static std::once_flag once;
    // call_once sets the error function a single time, even when several threads open files at
    // once.
    std::call_once(once, [] { poppler::set_debug_error_function(ignorePopplerMessage, nullptr); });
}

static std::string utf8(const poppler::ustring &text) {
    poppler::byte_array bytes = text.to_utf8();
    return std::string(bytes.begin(), bytes.end());
}

static PDFRect toPDFRect(const poppler::rectf &r) {
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Poppler lays a turned page's text out as the page is shown.
static PDFPageView viewOf(const poppler::page &page) {
    // Poppler's four orientations map to turns of 0, 90, 180 and 270 degrees for PDFPageView.
    int rotation = 0;
    switch (page.orientation()) {
    case poppler::page::landscape:
        rotation = 90;
        break;
    case poppler::page::upside_down:
        rotation = 180;
        break;
    case poppler::page::seascape:
        rotation = 270;
        break;
    case poppler::page::portrait:
        break;
    }
    return PDFPageView{toPDFRect(page.page_rect(poppler::media_box)), rotation};
}

namespace {

class PopplerPages : public PDFTextDocument::Pages {
  public:
    explicit PopplerPages(std::unique_ptr<poppler::document> document)
        : document_(std::move(document)) {}

    int pageCount() const override { return document_->pages(); }

    std::optional<PDFRect> mediaBox(int index) const override {
        std::unique_ptr<poppler::page> page = pageAt(index);
        if (!page)
            return std::nullopt;
        return toPDFRect(page->page_rect(poppler::media_box));
    }

    std::optional<PDFRect> shownBox(int index) const override {
        std::unique_ptr<poppler::page> page = pageAt(index);
        if (!page)
            return std::nullopt;
        return viewOf(*page).shownBox();
    }

    std::optional<std::vector<PDFTextLine>> lines(int index) const override {
        std::unique_ptr<poppler::page> page = pageAt(index);
        if (!page)
            return std::nullopt;
        // The text layer measures from the shown crop box's top-left corner, y
        // down.
        PDFPageView view = viewOf(*page);
        // The crop box, turned as shown, gives the origin for the word boxes below.
        PDFRect crop = view.shown(toPDFRect(page->page_rect(poppler::crop_box)));
        std::vector<PDFTextLine> lines;
        bool spaceAfterLast = false;
        for (const poppler::text_box &word :
             page->text_list(poppler::page::text_list_include_font)) {
            poppler::rectf box = word.bbox();
            // Word boxes measure from the top-left with y down, so y is flipped against the crop
            // box's top: a word with top 10 and bottom 22 in a crop box with maxY 800 gets minY
            // 778 and maxY 790.
            PDFRect rect{crop.minX + box.left(), crop.maxY - box.bottom(), crop.minX + box.right(),
                         crop.maxY - box.top()};
            std::string text = utf8(word.text());
            bool sameLine = false;
            if (!lines.empty()) {
                const PDFRect &line = lines.back().rect;
                double smaller = std::min(line.height(), rect.height());
                // A word joins the last line when their vertical centres differ by less than half
                // the smaller height: with heights of 10, a centre 4 away joins and one 6 away
                // starts a new line.
                sameLine = std::abs(line.midY() - rect.midY()) < smaller / 2;
            }
            if (sameLine) {
                PDFTextLine &line = lines.back();
                // The space comes from the previous word's has_space_after, so words Poppler saw
                // as touching are joined without one.
                line.text += (spaceAfterLast ? " " : "") + text;
                line.rect = line.rect.united(rect);
            } else {
                PDFTextLine line{text, rect, std::nullopt};
                // Only a line's first word sets its font; later words added to the line leave it
                // as it is.
                if (word.has_font_info())
                    line.font = PDFFont{word.get_font_name(0), word.get_font_size()};
                lines.push_back(std::move(line));
            }
            // Carried to the next word, which reads it only when it joins the same line.
            spaceAfterLast = word.has_space_after();
        }
        return lines;
    }

  private:
    std::unique_ptr<poppler::page> pageAt(int index) const {
        // An index out of range gives null, which each caller turns into an absent result.
        if (index < 0 || index >= pageCount())
            return nullptr;
        return std::unique_ptr<poppler::page>(document_->create_page(index));
    }

    std::unique_ptr<poppler::document> document_;
};

} // namespace

std::unique_ptr<PDFTextDocument::Pages> openText(const std::filesystem::path &file) {
    silencePoppler();
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
    // A document that needs a password opens locked and gives no text, the same as a file Poppler
    // cannot load.
    if (!document || document->is_locked())
        return nullptr;
    return std::make_unique<PopplerPages>(std::move(document));
}

} // namespace plumet::PDFModule
