#pragma once

// What the sheets' tests share: a store over a real book made from the
// sample book, in a world of fake AI tools, with the desktop's panels and
// file manager replaced.

#include "Desktop/QtText.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Store/BookStore.hpp"

#include "Support/FakeAITools.hpp"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumet::testing {

// A store over a three-page book in English and French (unless told
// otherwise), fake AI tools first on the search path, and the desktop's
// services replaced.
class SheetTest : public ::testing::Test {
  protected:
    explicit SheetTest(std::vector<std::string> langs = {"en", "fr"})
        : example(3, std::move(langs)), store(example.open()) {}
    ~SheetTest() override { finishBackgroundWork(); }

    // The book's page ids in reading order.
    std::string pageID(std::size_t number) const { return store.book().order.at(number - 1); }
    // The messages of the newest versions, newest first.
    std::vector<std::string> messages() const {
        std::vector<std::string> list;
        for (const Version &version : store.versions())
            list.push_back(version.message);
        return list;
    }

    static void click(QAbstractButton *button) {
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << Desktop::toUTF8(button->text());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    FakeAIWorld world;
    ExampleBook example;
    BookStore store;
    StandInDesktop desktop;
};

} // namespace plumet::testing
