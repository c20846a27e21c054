// The application's alert: where it stands (over what it belongs to, or the
// middle of the screen), never larger than the screen, its texts plain.
#include "Desktop/Alert.hpp"
#include "Desktop/Dialogs.hpp"
#include "Plumet/Support/StoreTesting.hpp"

#include "Storage/BookIO.hpp"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace plumet {
namespace {

std::string describe(const QRect &rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

TEST(Alert, StandsOverItsOwnerInsideTheRoom) {
    const QRect room(0, 24, 1440, 876);
    struct Case {
        const char *name;
        QSize size;
        std::optional<QRect> over;
        QRect expected;
    };
    const Case cases[] = {
        {"over a window", {400, 200}, QRect(100, 100, 800, 600), QRect(300, 300, 400, 200)},
        {"nothing to stand over", {400, 200}, std::nullopt, QRect(520, 362, 400, 200)},
        {"over a window at the right edge",
         {934, 300},
         QRect(1000, 300, 600, 400),
         QRect(506, 350, 934, 300)},
        {"over a window above the room",
         {400, 300},
         QRect(0, -200, 400, 300),
         QRect(0, 24, 400, 300)},
        {"taller than the room", {400, 2000}, QRect(100, 100, 800, 600), QRect(300, 24, 400, 876)},
        {"wider than the room", {3000, 200}, QRect(100, 100, 800, 600), QRect(0, 300, 1440, 200)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(Alert::placement(c.size, c.over, room)), describe(c.expected)) << c.name;
    // A room of a second screen to the right.
    const QRect right(1440, 0, 1280, 1024);
    EXPECT_EQ(describe(Alert::placement({400, 200}, QRect(100, 100, 800, 600), right)),
              describe(QRect(1440, 300, 400, 200)));
}

TEST(Alert, ItsMessageIsPlainAndWrapsInsideALongWord) {
    QString message = QString("<b>not bold</b> ") + QString("x").repeated(4000);
    Alert alert("Talewick", "Something went wrong", message);
    alert.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert, testing::patientMilliseconds()));
    EXPECT_EQ(alert.message(), message);
    EXPECT_EQ(alert.headline(), "Something went wrong");
    QRect screen = alert.screen()->availableGeometry();
    EXPECT_LE(alert.width(), screen.width());
    EXPECT_LE(alert.height(), screen.height());
    EXPECT_FALSE(alert.messageView()->horizontalScrollBar()->isVisible());

    // A new message while it is open: sized and placed again.
    alert.setMessage("Short.");
    EXPECT_LT(alert.height(), 300);
    EXPECT_TRUE(screen.contains(alert.frameGeometry())) << describe(alert.frameGeometry());

    QTest::mouseClick(alert.okButton(), Qt::LeftButton);
    EXPECT_EQ(alert.result(), QDialog::Accepted);
}

// Opened beside the author's work while they type: the keyboard stays in
// their text, every key typed goes there, none answers the alert, and the
// window system giving it the keyboard as it opens changes none of that.
// Clicked, it is the author's to answer with the keyboard.
TEST(Alert, OpenedBesideTheAuthorsWorkItTakesNoKeyUntilClicked) {
    QWidget work;
    auto *layout = new QVBoxLayout(&work);
    auto *text = new QPlainTextEdit(&work);
    layout->addWidget(text);
    work.resize(600, 400);
    work.show();
    work.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&work, testing::patientMilliseconds()));
    text->setFocus();

    for (char key : std::string("The sun "))
        QTest::keyClick(QGuiApplication::focusWindow(), key);
    Alert alert("Something went wrong", "Something went wrong", "ChatGPT gave no answer.", &work);
    QSignalSpy answered(&alert, &QDialog::finished);
    alert.openBeside();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert, testing::patientMilliseconds()));
    EXPECT_EQ(alert.windowModality(), Qt::NonModal);
    // Keys through the window system, to whatever has the keyboard: Space
    // and Return among them, as typing has them.
    for (char key : std::string("is high and hot. ")) {
        QTest::keyClick(QGuiApplication::focusWindow(), key);
        QCoreApplication::processEvents();
    }
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    // Keys sent straight to the alert's button, as a window system that
    // kept the keyboard there would send them, go on to the text too.
    QTest::keyClicks(alert.okButton(), "Yes ");
    EXPECT_EQ(text->toPlainText(), "The sun is high and hot. \nYes ");
    EXPECT_TRUE(alert.isVisible());
    EXPECT_EQ(answered.count(), 0);
    EXPECT_EQ(QGuiApplication::focusWindow(), work.windowHandle());

    // The author clicks it, then answers with Return.
    QTest::mouseClick(alert.messageView()->viewport(), Qt::LeftButton);
    QTest::keyClick(alert.okButton(), Qt::Key_Return);
    EXPECT_EQ(answered.count(), 1);
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(text->toPlainText(), "The sun is high and hot. \nYes ");
}

// The system's alert with no window open (a job of a window that closed):
// in the middle of the screen, whole, however long its message.
TEST(Alert, WithoutAWindowItStandsInTheMiddleOfTheScreen) {
    QString message =
        QString("ChatGPT gave no answer: a long line of what it said.\n").repeated(300);
    QRect frame;
    QRect screen;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *alert = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!alert || !alert->isVisible())
            return;
        look.stop();
        frame = alert->frameGeometry();
        screen = alert->screen()->availableGeometry();
        alert->reject();
    });
    look.start();
    // Should the alert never come, the test still ends.
    QTimer::singleShot(20000, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
                dialog->reject();
    });
    Desktop::systemService<Dialogs>().alert(message);
    ASSERT_TRUE(frame.isValid());
    EXPECT_TRUE(screen.contains(frame)) << describe(frame) << " on " << describe(screen);
    QPoint off = frame.center() - screen.center();
    EXPECT_LE(std::abs(off.x()), 32) << describe(frame);
    EXPECT_LE(std::abs(off.y()), 32) << describe(frame);
}

// The message of a book whose book.yaml holds `yaml`, as the library reads it.
std::string faultOf(const std::string &yaml) {
    testing::ExampleBook example(1);
    std::ofstream(example.root() / "book.yaml", std::ios::trunc) << yaml;
    try {
        BookIO::load(example.root());
    } catch (const std::exception &error) {
        return error.what();
    }
    ADD_FAILURE() << "read without a fault: " << yaml;
    return {};
}

// The blocks of the alert's message, each with whether it keeps to one line
// in a fixed-pitch font.
struct ShownBlock {
    QTextBlock block;
    bool quote = false;
};
std::vector<ShownBlock> blocksOf(const Alert &alert) {
    std::vector<ShownBlock> blocks;
    QTextDocument *document = alert.messageView()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        bool fixed = block.begin() != block.end();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QFontMetricsF metrics(fragment.fragment().charFormat().font());
            fixed = fixed && metrics.horizontalAdvance(u'i') == metrics.horizontalAdvance(u'W');
        }
        blocks.push_back({block, fixed && block.blockFormat().nonBreakableLines()});
    }
    return blocks;
}

// The book's YAML reader quotes the line of a fault and points at its column
// with "^": in the alert both keep to one line in a fixed-pitch font, the
// pointer under its character (tabs before it included), whatever follows
// the fault. A pointer under an empty line (the fault at the file's end)
// points at nothing: it goes, with the colon that led to it.
TEST(Alert, APointerStandsUnderItsColumnOrIsLeftOut) {
    struct Case {
        const char *name;
        std::string message;
        bool quoted;
    };
    const std::string inLine = faultOf("title:\n  en: A tiny seed\t\tand: more\n");
    const std::string atTheEnd = faultOf("title: [A tiny seed\n");
    const Case cases[] = {
        {"a quoted line", inLine, true},
        {"a quoted line, then more", inLine + "\nThe text you typed was not saved.", true},
        {"the file's end", atTheEnd, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Alert alert("Talewick", "Something went wrong", QString::fromStdString(c.message));
        alert.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert, testing::patientMilliseconds()));
        QStringList lines = alert.message().split(u'\n');
        EXPECT_FALSE(lines.contains(QString("^"))) << alert.message().toStdString();
        std::vector<ShownBlock> blocks = blocksOf(alert);
        std::vector<ShownBlock> quotes;
        std::copy_if(blocks.begin(), blocks.end(), std::back_inserter(quotes),
                     [](const ShownBlock &block) { return block.quote; });
        if (!c.quoted) {
            EXPECT_TRUE(quotes.empty());
            EXPECT_FALSE(alert.message().trimmed().endsWith(u':')) << alert.message().toStdString();
            continue;
        }
        ASSERT_EQ(quotes.size(), 2u) << alert.message().toStdString();
        const QTextBlock &quoted = quotes[0].block;
        const QTextBlock &pointer = quotes[1].block;
        EXPECT_TRUE(quoted.text().contains(QString("\t\tand")));
        ASSERT_TRUE(pointer.text().endsWith(u'^'));
        int column = static_cast<int>(pointer.text().size()) - 1;
        ASSERT_LT(column, quoted.text().size());
        qreal under = pointer.layout()->lineAt(0).cursorToX(column);
        qreal over = quoted.layout()->lineAt(0).cursorToX(column);
        EXPECT_NEAR(under, over, 0.5) << "the pointer stands under its character";
        EXPECT_EQ(quoted.layout()->lineCount(), 1);
        EXPECT_FALSE(alert.messageView()->horizontalScrollBar()->isVisible());
    }
}

} // namespace
} // namespace plumet
