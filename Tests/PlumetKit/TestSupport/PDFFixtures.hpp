/*
 * Builds small PDF files by hand for tests and provides a temporary folder that deletes itself.
 * RawPDF keeps object bodies as strings numbered from 1. Its bytes() writes them after a header,
 * then adds a cross-reference table of byte offsets and a trailer whose /Root is object 1.
 * pagesPDF fills a RawPDF with the catalog as object 1 and the page tree as object 2; the tree is
 * reserved first and written once every page's content stream and page object exist. flate
 * compresses stream data through qpdf pipelines, and writeFile and readFile copy bytes to and from
 * disk unchanged.
 */
#pragma once

// Small PDFs that tests write themselves: a raw builder for the odd cases
// (nested forms, unbalanced "Q", unusual images) and a temporary folder that
// removes itself.

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumet::testing {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plumet-test-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's
        // writable buffer.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Copies are deleted so that only one object ever removes the folder.
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::string flate(const std::string &data) {
    Pl_Buffer buffer("flate out");
    Pl_Flate deflate("flate", &buffer, Pl_Flate::a_deflate);
    deflate.write(reinterpret_cast<const unsigned char *>(data.data()), data.size());
    // finish() flushes the compressed data into the buffer; reading the buffer before this call
    // would miss data.
    deflate.finish();
    auto out = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(out->getBuffer()), out->getSize());
}

inline void writeFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Objects are numbered from 1 in the order they are added; object 1 must be
// the catalog.
class RawPDF {
  public:
    int add(const std::string &body) {
        objects_.push_back(body);
        // The new size is the object's number, so the first object added is 1.
        return static_cast<int>(objects_.size());
    }
    // Reserves a number for an object written later with set().
    int reserve() { return add("null"); }
    void set(int number, const std::string &body) {
        // `number` must be one returned by add or reserve.
        objects_[static_cast<std::size_t>(number - 1)] = body;
    }

    static std::string stream(const std::string &dictEntries, const std::string &data) {
        // /Length counts only `data`, not the line breaks around it.
        return "<< " + dictEntries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
               data + "\nendstream";
    }

    std::string bytes() const {
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        // The table's offset is taken before it is written; startxref must point at it.
        std::size_t xref = out.size();
        // The table starts at object 0, the free head entry, so it has one more entry than there
        // are objects.
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            std::string digits = std::to_string(offset);
            // Each entry is exactly 20 bytes, with the offset padded to ten digits: offset 15
            // gives "0000000015 00000 n" and a newline.
            out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) +
               " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    void write(const std::filesystem::path &path) const { writeFile(path, bytes()); }

  private:
    std::vector<std::string> objects_;
};

// A document of pages that each draw `content` with `resources`, in a page
// tree whose root holds `treeEntries` (an inherited MediaBox, say).
inline RawPDF pagesPDF(const std::vector<std::pair<std::string, std::string>> &pages,
                       const std::string &treeEntries = "/MediaBox [0 0 612 792]") {
    RawPDF pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    // This is the second object, so it matches the "2 0 R" used by the catalog and by every page's
    // /Parent.
    int tree = pdf.reserve();
    std::string kids;
    for (const auto &[pageEntries, content] : pages) {
        // With two pages, the objects are contents 3, page 4, contents 5 and page 6, and the kids
        // are "4 0 R 6 0 R".
        int contents = pdf.add(RawPDF::stream("", content));
        int page = pdf.add("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) +
                           " 0 R " + pageEntries + " >>");
        kids += std::to_string(page) + " 0 R ";
    }
    // The tree is written last because its /Kids and /Count are known only after the loop.
    pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                      " " + treeEntries + " >>");
    return pdf;
}

} // namespace plumet::testing
