// The loader of the program's modules, on files that are no module of ours:
// each failure named with the module and its place, never a crash. (The
// modules themselves load in the vision and PDF tests.)
#include "Platform/LoadableModule.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace plumet;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

LoadableModule::Loaded loadFrom(const std::filesystem::path &file) {
    // A program inside the build tree, as the tests are, takes the built place.
    // No file here has the entry, so it is never called.
    return LoadableModule::load(file, "/nowhere/installed.so", "plumet_test_table",
                                "The test module",
                                [](void *address) -> const void * { return address; });
}

} // namespace

TEST(LoadableModule, WhatIsNoModuleOfOursIsRefusedWithItsReason) {
    plumet::testing::TemporaryFolder folder;
    plumet::testing::writeFile(folder / "text.so", "not a shared object");
    const std::filesystem::path library = "/lib/x86_64-linux-gnu/libm.so.6";
    struct Case {
        std::filesystem::path file;
        const char *says;
    };
    const Case cases[] = {
        {folder / "missing.so", "is missing. Reinstall the program."},
        {folder / "text.so", "could not be loaded: "},
        {library, "does not belong to this version of the program."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.string());
        LoadableModule::Loaded loaded = loadFrom(c.file);
        EXPECT_EQ(loaded.table, nullptr);
        EXPECT_THAT(loaded.error, StartsWith("The test module " + c.file.string() + " "));
        EXPECT_THAT(loaded.error, HasSubstr(c.says));
    }
}
