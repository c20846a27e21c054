#include "PageCommands.hpp"

#include "CommandTable.hpp"
#include "Failure.hpp"
#include "LayoutDump.hpp"
#include "OpenBook.hpp"
#include "Output.hpp"
#include "Paths.hpp"

#include "Commands/CommandNumbers.hpp"
#include "Export/Exporter.hpp"
#include "Layout/LayoutEngine.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace twik {

namespace Exporter = plumet::Exporter;

int exportBook(Arguments &args) {
    auto lang = args.opt("--lang");
    auto out = args.opt("--out");
    requirePositionals(args, 2);
    // The kind is judged before the book is opened: a wrong word is a usage
    // error whatever the book path is.
    auto kind = Exporter::kindFromString(args[1]);
    if (!kind)
        failWithUsage();
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    std::string edition = langOrMain(lang, book);
    auto to = out ? fileAddress(*out)
                  : session.root() / "exports" / Exporter::defaultName(book, edition, *kind);
    auto result = Exporter::exportBook(book, session.root(), edition, *kind, to, 300);
    for (const auto &file : result.files)
        print(file.string());
    for (const auto &note : result.notes)
        print(note);
    // Standard output stays the list of files and notes; a page printed
    // without part of its text is told on standard error, one line a page.
    for (const auto &warning : result.warnings)
        printError("warning: " + warning);
    return 0;
}

// A picture that cannot be looked at is drawn white, as an export prints
// it: the author hears why on standard error, as from an export, one line a
// page.
static void warnOfUnreadablePictures(const plumet::Book &book, const std::filesystem::path &root,
                                     const std::string &edition,
                                     const plumet::Page *page = nullptr) {
    for (const auto &warning : Exporter::unreadablePictures(book, root, edition, page))
        printError("warning: " + warning);
}

// "--dpi" as a decimal number; a value that is no number at all gives 100.
// A number too large to hold, infinity or not-a-number fails: no picture
// size can be made from it.
static double dpiValue(const std::optional<std::string> &typed) {
    constexpr double fallback = 100;
    if (!typed)
        return fallback;
    if (auto value = plumet::CommandNumbers::parse(*typed))
        return *value;
    std::string_view text = *typed;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size() || text.empty())
        return fallback;
    bool tooSmall = error == std::errc::result_out_of_range &&
                    (text.find("e-") != text.npos || text.find("E-") != text.npos);
    if (tooSmall)
        return 0;
    if (error != std::errc() || !std::isfinite(value))
        fail("error: --dpi must be a finite number, not " + *typed + ".");
    return value;
}

int renderPage(Arguments &args) {
    auto lang = args.opt("--lang");
    auto out = args.opt("--out");
    auto dpiText = args.opt("--dpi");
    requirePositionals(args, 2);
    double dpi = dpiValue(dpiText);
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    std::string edition = langOrMain(lang, book);
    const plumet::Page &page = pageNamed(book, args[1]);
    plumet::LayoutEngine engine(book, session.root());
    auto image = Exporter::renderPNG(page, engine, edition, dpi);
    if (!image)
        fail("render failed");
    auto to = fileAddress(out ? *out : "page-" + args[1] + "-" + edition + ".png");
    Exporter::checkTarget(session.root(), to);
    Exporter::writePNG(*image, to);
    print(to.string());
    warnOfUnreadablePictures(book, session.root(), edition, &page);
    return 0;
}

// "--cols" as a whole number; anything else gives 6.
static long long columnCount(const std::optional<std::string> &typed) {
    constexpr long long fallback = 6;
    if (!typed)
        return fallback;
    return plumet::CommandNumbers::parseInteger(*typed).value_or(fallback);
}

int drawSheet(Arguments &args) {
    auto lang = args.opt("--lang");
    auto out = args.opt("--out");
    long long cols = columnCount(args.opt("--cols"));
    requirePositionals(args, 1);
    // No column means no grid to place a page in.
    if (cols == 0)
        fail("error: --cols must be at least 1.");
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    std::string edition = langOrMain(lang, book);
    auto sheet = Exporter::contactSheet(book, *session.sharedEngine(), edition, cols);
    if (!sheet)
        fail("no context");
    auto to = fileAddress(out ? *out : "sheet-" + edition + ".png");
    Exporter::checkTarget(session.root(), to);
    Exporter::writePNG(*sheet, to);
    print(to.string());
    warnOfUnreadablePictures(book, session.root(), edition);
    return 0;
}

int dumpLayout(Arguments &args) {
    auto lang = args.opt("--lang");
    requirePositionals(args, 2);
    auto session = openBook(args[0], BookUse::reading);
    const plumet::Book &book = session.book();
    const plumet::Page &page = pageNamed(book, args[1]);
    plumet::LayoutEngine engine(book, session.root());
    std::string edition = langOrMain(lang, book);
    for (const auto &line : layoutDump(engine.layout(page, edition)))
        print(line);
    warnOfUnreadablePictures(book, session.root(), edition, &page);
    return 0;
}

} // namespace twik
