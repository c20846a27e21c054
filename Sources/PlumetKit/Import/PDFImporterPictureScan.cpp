/*
 * Finds the pictures a PDF page draws. A content scanner runs with handlers for q, Q, cm and Do,
 * and these keep a stack of transform matrices in a ScanState. A Do that draws an image maps the
 * unit square through the top matrix to get the image's place, and turns its stream into JPEG or
 * PNG bytes. A Do that draws a form pushes the form's matrix and scans the form's content with the
 * same state, bounded by form depth and by a count of Do operators per page. scanPictures starts
 * the stack from the page's view matrix, and keep drops the bytes of every picture except the
 * largest so far.
 */
#include "Import/PDFImporter.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Platform/JPEG2000.hpp"
#include "Platform/PDFReader/PDFContentScanner.hpp"
#include "Platform/PDFReader/PDFDocument.hpp"
#include "Platform/PDFReader/PDFObject.hpp"

#include <algorithm>

namespace plumet::PDFImporter {

// An image's samples may not decode to more than its Width × Height × 4
// bytes, nor to more than a gigabyte in any case. The bytes of a JPEG or
// JPEG 2000 picture, whose headers alone can outweigh a tiny picture's
// samples, may reach 64 MB whatever its size.
static constexpr std::uint64_t maxImageBytes = 1ull << 30;
static constexpr std::uint64_t minPictureAllowance = 64ull << 20;

// For 100 × 50 samples the cap is 20,000 bytes, and a zero or negative side gives 0. A side above
// the gigabyte returns early, so the product of two sides of at most 2^30 times 4 stays within 64
// bits.
static std::uint64_t sampleByteCap(long long w, long long h) {
    if (w <= 0 || h <= 0)
        return 0;
    if (std::uint64_t(w) > maxImageBytes || std::uint64_t(h) > maxImageBytes)
        return maxImageBytes;
    return std::min(std::uint64_t(w) * std::uint64_t(h) * 4, maxImageBytes);
}

// For example, a translation by 10 (e = 10) followed by a scale of 2 gives e = 20.
Matrix Matrix::concatenated(const Matrix &t) const {
    return {a * t.a + b * t.c, a * t.b + b * t.d,       c * t.a + d * t.c,
            c * t.b + d * t.d, e * t.a + f * t.c + t.e, e * t.b + f * t.d + t.f};
}

// Takes the corners (0,0), (1,0), (0,1) and (1,1). A scale of 200 × 100 moved to (50, 60) gives
// 50,60 to 250,160. A turned image gets its axis-aligned bounds.
PDFRect Matrix::unitSquareBounds() const {
    double xs[4] = {e, a + e, c + e, a + c + e};
    double ys[4] = {f, b + f, d + f, b + d + f};
    auto [minX, maxX] = std::minmax_element(xs, xs + 4);
    auto [minY, maxY] = std::minmax_element(ys, ys + 4);
    return {*minX, *minY, *maxX, *maxY};
}

// Each call makes its own scanner. The handlers hold the state by reference, so forms scanned
// inside write into the same stack and list.
static void scanContent(const PDFContent &content, ScanState &state) {
    PDFContentScanner scanner(content);
    scanner.setHandler("q", [&state](PDFContentScanner &s) { pdfOpSave(s, state); });
    scanner.setHandler("Q", [&state](PDFContentScanner &s) { pdfOpRestore(s, state); });
    scanner.setHandler("cm", [&state](PDFContentScanner &s) { pdfOpConcat(s, state); });
    scanner.setHandler("Do", [&state](PDFContentScanner &s) { pdfOpDo(s, state); });
    scanner.scan();
}

void pdfOpSave(PDFContentScanner &, ScanState &state) { state.ctm.push_back(state.top()); }

// At least one entry always stays, so an extra Q cannot remove the page's starting matrix.
void pdfOpRestore(PDFContentScanner &, ScanState &state) {
    if (state.ctm.size() > 1)
        state.ctm.pop_back();
}

// Operands are popped last-first, so v holds a through f in written order; a missing operand reads
// as 0. The new matrix is m × current, the order in which cm applies.
void pdfOpConcat(PDFContentScanner &scanner, ScanState &state) {
    double v[6];
    for (int i = 5; i >= 0; --i)
        v[i] = scanner.popNumber().value_or(0);
    Matrix m{v[0], v[1], v[2], v[3], v[4], v[5]};
    if (state.ctm.empty()) {
        state.ctm.push_back(m);
        return;
    }
    state.ctm.back() = m.concatenated(state.ctm.back());
}

void pdfOpDo(PDFContentScanner &scanner, ScanState &state) { handleDo(scanner, state); }

// Appends a picture; only the largest so far keeps its bytes (the first of
// equal ones stays the largest).
static void keep(PlacedImage image, ScanState &state) {
    // On a tie the earlier picture stays the largest.
    if (state.largest && image.area() <= state.found[*state.largest].area()) {
        image.data.clear();
        image.data.shrink_to_fit();
        state.found.push_back(std::move(image));
        return;
    }
    if (state.largest) {
        state.found[*state.largest].data.clear();
        state.found[*state.largest].data.shrink_to_fit();
    }
    state.largest = state.found.size();
    state.found.push_back(std::move(image));
}

static void drawImage(const PDFObject &xobject, ScanState &state) {
    long long w = xobject.integer("Width").value_or(0);
    long long h = xobject.integer("Height").value_or(0);
    std::uint64_t sampleCap = sampleByteCap(w, h);
    auto data = xobject.streamData(sampleCap, std::max(sampleCap, minPictureAllowance));
    if (!data || data->bytes.empty())
        return;
    // An image fills the unit square of its space, so its place is the current matrix applied to
    // that square.
    PlacedImage image{{}, false, state.top().unitSquareBounds(), w, h};
    switch (data->encoding) {
    case PDFStreamEncoding::raw: {
        auto png = rawToPNG(data->bytes, xobject.streamDictionary(), w, h);
        if (!png)
            return;
        image.data = std::move(*png);
        break;
    }
    case PDFStreamEncoding::jpeg:
        image.data = std::move(data->bytes);
        image.isJPEG = true;
        break;
    case PDFStreamEncoding::jpeg2000: {
        // Stored as PNG data, the only other kind of picture file the import writes.
        auto pixels = JPEG2000::decode(data->bytes, sampleCap / 4);
        if (!pixels)
            return;
        image.data = ImageCodec::encodePNG(*pixels);
        break;
    }
    }
    keep(std::move(image), state);
}

static void drawForm(const PDFObject &xobject, const PDFContent &parent, ScanState &state) {
    // Depth is 0 on the page itself, so forms are entered up to depth 6 and no deeper.
    if (state.depth > maxFormDepth)
        return;
    Matrix formMatrix;
    PDFObject m = xobject.get("Matrix");
    // The form's matrix is used only when all six entries are numbers; otherwise it stays the
    // identity.
    if (m.count() == 6) {
        double v[6];
        bool numbers = true;
        for (std::size_t i = 0; i < 6; ++i) {
            auto value = m.numberAt(i);
            numbers = numbers && value;
            v[i] = value.value_or(0);
        }
        if (numbers)
            formMatrix = {v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    PDFObject resources = xobject.get("Resources");
    if (!resources.isDictionary())
        resources = xobject.streamDictionary();

    // The form's matrix applies before the current one, and it is popped once the form's content
    // has been scanned.
    state.ctm.push_back(formMatrix.concatenated(state.top()));
    ++state.depth;
    scanContent(PDFContent::form(xobject, resources, parent), state);
    --state.depth;
    if (!state.ctm.empty())
        state.ctm.pop_back();
}

void handleDo(PDFContentScanner &scanner, ScanState &state) {
    // The count rises before the name is checked, so every Do on the page counts against the cap,
    // ignored ones and those in forms included.
    if (++state.drawCount > maxDrawsPerPage)
        return;
    auto name = scanner.popName();
    if (!name)
        return;
    PDFObject xobject = scanner.content().resource("XObject", *name);
    if (!xobject.isStream())
        return;
    auto subtype = xobject.name("Subtype");
    if (subtype == "Image")
        drawImage(xobject, state);
    else if (subtype == "Form")
        drawForm(xobject, scanner.content(), state);
}

std::vector<PlacedImage> scanPictures(const PDFDocument &document, int k) {
    auto page = document.page(k);
    if (!page)
        return {};
    // A turned page is scanned as a viewer shows it: its pictures land where
    // they are seen, in the same space as its text.
    auto m = PDFDocument::view(*page).toShown();
    ScanState state;
    // Seeding the stack with the shown-space matrix places the pictures of a turned page where a
    // viewer shows them.
    state.ctm = {Matrix{m[0], m[1], m[2], m[3], m[4], m[5]}};
    scanContent(PDFContent::page(*page), state);
    // Only the entry at state.largest still holds bytes.
    return std::move(state.found);
}

} // namespace plumet::PDFImporter
