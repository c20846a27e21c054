// The errors that carry the author's message: each shows it the same way,
// and each is still told apart by its own type, as callers catch them.
#include "AI/AIError.hpp"
#include "Export/ExportError.hpp"
#include "Model/CommandError.hpp"
#include "Storage/BookIOError.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <string>

namespace plumet {
namespace {

// Which of the four types catches the error first, in a chain that puts the
// others before it.
template <class Error> std::string caughtAs(const Error &error) {
    try {
        throw error;
    } catch (const CommandError &) {
        return "CommandError";
    } catch (const AIError &) {
        return "AIError";
    } catch (const BookIOError &) {
        return "BookIOError";
    } catch (const ExportError &) {
        return "ExportError";
    }
}

template <class Error> void expectMessage(const Error &error, const std::string &message) {
    EXPECT_EQ(error.message(), message);
    EXPECT_EQ(error.errorDescription(), message);
    EXPECT_EQ(std::string(error.what()), message);
    const std::exception &plain = error;
    EXPECT_EQ(std::string(plain.what()), message);
}

TEST(MessageError, EachErrorShowsItsMessageAndKeepsItsType) {
    CommandError command("No page \"9\".");
    expectMessage(command, "No page \"9\".");
    EXPECT_EQ(caughtAs(command), "CommandError");

    AIError ai("Claude: Credit balance is too low");
    expectMessage(ai, "Claude: Credit balance is too low");
    EXPECT_EQ(caughtAs(ai), "AIError");

    BookIOError bad = BookIOError::badFile("pages/p01.yaml", "not a map");
    expectMessage(bad, "pages/p01.yaml: not a map");
    EXPECT_EQ(bad.kind(), BookIOError::Kind::badFile);
    EXPECT_EQ(bad.detail(), "not a map");
    EXPECT_EQ(caughtAs(bad), "BookIOError");

    ExportError exportError(7, "Cannot export to /book: that is the folder of the book itself.");
    expectMessage(exportError, "Cannot export to /book: that is the folder of the book itself.");
    EXPECT_EQ(exportError.code(), 7);
    EXPECT_EQ(exportError.description(), exportError.message());
    EXPECT_EQ(caughtAs(exportError), "ExportError");
}

} // namespace
} // namespace plumet
