#include "Platform/Plist/Plist.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace plumet;

TEST(Plist, BinaryRoundTripKeepsEveryKind) {
    PlistValue root(PlistValue::Dict{
        {"cols", 256},
        {"big", std::int64_t(1) << 40},
        {"lum", PlistValue::Data{0, 1, 2, 255}},
        {"empty", PlistValue::Data{}},
        {"words", PlistValue::Array{PlistValue(PlistValue::Dict{
                      {"t", "Молоко"}, {"box", PlistValue::Array{0.25, 0.5, 0.125, 1.0}}})}},
        {"flag", true},
    });
    auto bytes = Plist::writeBinary(root);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");
    auto back = Plist::read(bytes);
    ASSERT_TRUE(back);
    for (const auto &[key, value] : *root.get<PlistValue::Dict>()) {
        const PlistValue *read = back->find(key);
        ASSERT_TRUE(read) << key;
        EXPECT_EQ(*read, value) << key;
    }
}

TEST(Plist, ReadsOtherFormatsAndRejectsGarbage) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>cols</key><integer>-3</integer><key>r</key><real>0.5</real></dict></plist>)";
    auto value = Plist::read({reinterpret_cast<const std::uint8_t *>(xml.data()), xml.size()});
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->find("cols"));
    EXPECT_EQ(*value->find("cols")->get<std::int64_t>(), -3);
    EXPECT_EQ(*value->find("r")->get<double>(), 0.5);

    for (std::string garbage :
         {std::string(), std::string("bplist00"), std::string("not a list")}) {
        EXPECT_FALSE(
            Plist::read({reinterpret_cast<const std::uint8_t *>(garbage.data()), garbage.size()}))
            << garbage;
    }
}
