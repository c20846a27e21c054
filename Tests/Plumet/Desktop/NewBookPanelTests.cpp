// The save panel that names a new book's folder: a name it may not take is
// told and the panel stays where it was, never stepping into the folder of
// that name.
#include "Desktop/NewBookPanel.hpp"

#include "Desktop/QtText.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Support/TemporaryFolder.hpp"

#include "Session/NewBookFolder.hpp"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using testing::makeBook;
using testing::TemporaryFolder;

// The folder the panel shows, as a path.
fs::path shownFolder(const QFileDialog &panel) {
    return Desktop::toPath(panel.directory().absolutePath());
}

TEST(NewBookPanel, ANameItMayNotTakeIsToldAndThePanelStaysWhereItWas) {
    TemporaryFolder shelf;
    fs::path mine = makeBook(shelf / "Mine.twik");
    fs::create_directories(shelf / "Photos");
    std::vector<std::string> told;
    std::vector<fs::path> asked;
    NewBookPanel panel(
        nullptr, QString("New Book"), shelf.path(), QString("Mine.twik"),
        [&](const fs::path &typed) -> std::optional<QString> {
            asked.push_back(typed);
            if (auto why = NewBookFolder::refusal(typed))
                return Desktop::toQString(*why);
            return std::nullopt;
        },
        [&](const QString &why) { told.push_back(Desktop::toUTF8(why)); });
    panel.open();

    // The book's own name, then Enter again: told twice, the panel still on
    // the shelf, open, with the name as typed.
    for (int enter = 0; enter < 2; ++enter) {
        panel.accept();
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(panel.result(), QDialog::Rejected);
        EXPECT_EQ(shownFolder(panel), fs::canonical(shelf.path()));
        EXPECT_EQ(panel.typed(), mine);
    }
    const std::string message = "The folder " + mine.string() + " already holds a book.";
    EXPECT_EQ(told, (std::vector<std::string>{message, message}));

    panel.selectFile(QString("Moon.twik"));
    panel.accept();
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.typed(), shelf / "Moon.twik");
    EXPECT_EQ(asked, (std::vector<fs::path>{mine, mine, shelf / "Moon.twik"}));
    EXPECT_FALSE(fs::exists(shelf / "Moon.twik"));
}

} // namespace
} // namespace plumet
