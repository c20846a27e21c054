#pragma once

// What the application's tests share: real book folders made with the
// library from the sample book in Examples/, a beep that counts, and waits
// that keep the event loop turning.

#include "Desktop/Beeper.hpp"
#include "Store/Background.hpp"
#include "Store/BookStore.hpp"

#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/Layout/SampleBook.hpp"
#include "Support/BrokenPictures.hpp"
#include "Support/TestDeadline.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace plumet::testing {

// A book folder made from the first pages of the sample book "a-tiny-seed":
// one page per story picture with its real picture file, its text in one
// block "text1" per edition, saved by the library and opened with a history
// ("Start of history"). Removed with the object.
class ExampleBook {
  public:
    explicit ExampleBook(std::size_t pages = 3, std::vector<std::string> langs = {"en", "fr"})
        : sample_(std::move(langs)) {
        Book book = sample_.book();
        book.title["en"] = "A Tiny Seed";
        while (book.order.size() > pages) {
            book.pages.erase(book.order.back());
            book.order.pop_back();
        }
        BookIO::save(book, sample_.root());
    }

    const std::filesystem::path &root() const { return sample_.root(); }
    BookSession open() const { return BookSession(sample_.root()); }

  private:
    SampleBook sample_;
};

// A text far longer than a place of the example book holds.
inline std::string overlongText() {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "The seed slept under the ground all winter long. ";
    return text;
}

// Gives the English text of `page`'s "text1" more than its place (0.6 x 0.3
// of the page) holds, in one version: the check finds an error there in the
// English edition only, the French text still fits.
inline bool overflowInEnglish(BookStore &store, const std::string &page) {
    return store.run(
        std::vector<ParsedCommand>{
            BookStore::command("text", {page, "text1", "en"}, overlongText()),
            BookStore::command("zone", {page, "text1", "0.1", "0.6", "0.6", "0.3"})},
        "set up");
}

// Picture files that are there but give no picture (Support/BrokenPictures),
// made from the sample's own JPEG and a PNG that Qt writes.
inline std::vector<BrokenPicture> brokenPictures() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return brokenPictures(sampleJPEG(), {png.begin(), png.end()});
}

// Those, then the sample's JPEG cut short: every file that cannot be used.
inline std::vector<BrokenPicture> unusablePictures() {
    return unusablePictures(brokenPictures(), sampleJPEG());
}

// Writes a broken picture into `folder` under its own name; its path.
inline std::filesystem::path writeBroken(const BrokenPicture &broken,
                                         const std::filesystem::path &folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / broken.file;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(broken.bytes.data()),
               std::streamsize(broken.bytes.size()));
    return file;
}

// Stands in for the system beep and counts the beeps.
class CountingBeeper final : public Beeper {
  public:
    void beep() override { ++count; }
    int count = 0;
};

// The messages of versions, newest first as the store lists them.
inline std::vector<std::string> messages(const std::vector<Version> &versions) {
    std::vector<std::string> result;
    for (const Version &version : versions)
        result.push_back(version.message);
    return result;
}

// Turns the event loop until the condition holds, at most until the test's
// deadline (Support/TestDeadline.hpp): far longer than any event takes, also
// on a machine loaded many times over (a book's first check, its pictures
// analysed, takes over a minute there), and within the time a test may run.
template <class Condition> bool waitUntil(Condition condition) {
    return QTest::qWaitFor(condition, patientMilliseconds());
}

// Waits for every background job to end and delivers their results.
inline void finishBackgroundWork() {
    Background::waitForIdle(patience());
    QCoreApplication::processEvents();
}

} // namespace plumet::testing
