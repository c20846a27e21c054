#include "Platform/Plist/Plist.hpp"
#include "Platform/Plist/PlistView.hpp"

#include "PlumetKit/TestSupport/PlistFixtures.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using namespace plumet;
using plumet::testing::handMadeBinary;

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

namespace {

std::span<const std::uint8_t> spanOf(const std::string &text) {
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

TEST(Plist, InPlaceReaderAgreesWithTheGeneralReader) {
    std::string longText(300, 'x');
    PlistValue::Data bigData(70000);
    for (std::size_t i = 0; i < bigData.size(); ++i)
        bigData[i] = std::uint8_t(i);
    PlistValue root(PlistValue::Dict{
        {"cols", 256},
        {"small", 7},
        {"two bytes", 300},
        {"four bytes", 70000},
        {"big", std::int64_t(1) << 40},
        {"negative", -3},
        {"lum", bigData},
        {"empty", PlistValue::Data{}},
        {"long", longText},
        {"words",
         PlistValue::Array{
             PlistValue(PlistValue::Dict{{"t", "Молоко 𝄞"},
                                         {"box", PlistValue::Array{0.25, 0.5, 0.125, 1.0}}}),
             PlistValue(PlistValue::Dict{{"t", "Graine"},
                                         {"box", PlistValue::Array{0.25, 0.5, 0.125, 1.0}}})}},
        {"flags", PlistValue::Array{true, false}},
        {"nested", PlistValue::Array{PlistValue::Array{PlistValue::Array{}}}},
    });
    auto bytes = Plist::writeBinary(root);
    auto general = Plist::read(bytes);
    auto inPlace = Plist::readBinaryInPlace(bytes);
    ASSERT_TRUE(general);
    ASSERT_TRUE(inPlace);
    EXPECT_EQ(*inPlace, Plist::view(*general));
    // Data is not copied: it lies in the bytes read.
    const auto *lum = inPlace->find("lum")->get<PlistView::Data>();
    ASSERT_TRUE(lum);
    EXPECT_GE(lum->data(), bytes.data());
    EXPECT_LE(lum->data() + lum->size(), bytes.data() + bytes.size());
    EXPECT_EQ(
        *inPlace->find("words")->get<PlistView::Array>()->front().find("t")->get<std::string>(),
        "Молоко 𝄞");

    // Other formats are left to the general reader.
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>cols</key><integer>3</integer></dict></plist>)";
    EXPECT_FALSE(Plist::readBinaryInPlace(spanOf(xml)));
}

TEST(Plist, InPlaceReaderRefusesDamagedListsSafely) {
    PlistValue root(PlistValue::Dict{
        {"cols", 12},
        {"lum", PlistValue::Data(40, 3)},
        {"words", PlistValue::Array{PlistValue(PlistValue::Dict{
                      {"t", "Ubisi"}, {"box", PlistValue::Array{0.25, 0.5, 0.125, 1.0}}})}},
    });
    const auto bytes = Plist::writeBinary(root);
    // Every cut and every damaged byte: no read outside the bytes (the sanitizer
    // build watches), and whatever both readers still accept, they read alike.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(Plist::readBinaryInPlace(cut)) << size;
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF), std::uint8_t(0x0F),
                                   std::uint8_t(bytes[at] ^ 0x01)}) {
            auto damaged = bytes;
            damaged[at] = value;
            auto inPlace = Plist::readBinaryInPlace(damaged);
            auto general = Plist::read(damaged);
            if (inPlace && general) {
                EXPECT_EQ(*inPlace, Plist::view(*general)) << at << " " << int(value);
            }
        }
    }

    // An array holding itself, and a chain of arrays each holding the next
    // twice (a tree of 2^40 values in a few hundred bytes): both refused.
    EXPECT_FALSE(Plist::readBinaryInPlace(handMadeBinary({{0xA1, 0x00}})));
    std::vector<std::vector<std::uint8_t>> chain;
    for (std::uint8_t i = 0; i < 40; ++i)
        chain.push_back({0xA2, std::uint8_t(i + 1), std::uint8_t(i + 1)});
    chain.push_back({0x10, 0x01});
    EXPECT_FALSE(Plist::readBinaryInPlace(handMadeBinary(chain)));
    // A reference past the last object, an unpaired surrogate, a key that is no text.
    EXPECT_FALSE(Plist::readBinaryInPlace(handMadeBinary({{0xA1, 0x05}})));
    EXPECT_FALSE(Plist::readBinaryInPlace(handMadeBinary({{0x61, 0xD8, 0x00}})));
    EXPECT_FALSE(Plist::readBinaryInPlace(handMadeBinary({{0xD1, 0x01, 0x01}, {0x10, 0x01}})));
    // The same hand-made form is read when it is sound.
    auto sound =
        Plist::readBinaryInPlace(handMadeBinary({{0xD1, 0x01, 0x02}, {0x51, 'k'}, {0x10, 0x2A}}));
    ASSERT_TRUE(sound);
    EXPECT_EQ(*sound->find("k")->get<std::int64_t>(), 42);
}

namespace {

// A chain of `depth` arrays, each holding the next one twice, ending in `leaf`:
// 2^depth copies of the leaf once expanded.
std::vector<std::uint8_t> doublingChain(int depth, std::vector<std::uint8_t> leaf) {
    std::vector<std::vector<std::uint8_t>> objects;
    for (int i = 0; i < depth; ++i)
        objects.push_back({0xA2, std::uint8_t(i + 1), std::uint8_t(i + 1)});
    objects.push_back(std::move(leaf));
    return handMadeBinary(objects);
}

std::vector<std::uint8_t> text(std::size_t size) {
    std::vector<std::uint8_t> object{0x5F, 0x10, std::uint8_t(size)};
    if (size > 255)
        object = {0x5F, 0x11, std::uint8_t(size >> 8), std::uint8_t(size)};
    object.insert(object.end(), size, 'x');
    return object;
}

} // namespace

// Shared objects make a few hundred bytes describe billions of values. Both
// readers (libplist would copy every shared object at every reference) refuse
// a list whose expanded tree is too large, however it is too large, and still
// read a list that shares objects within bounds.
TEST(Plist, BothReadersRefuseListsThatExpandBeyondBounds) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> bytes;
        bool read;
    };
    const Case cases[] = {
        {"two million integers", doublingChain(21, {0x10, 0x01}), false},
        {"half a million texts of 180 bytes", doublingChain(19, text(180)), false},
        {"2^40 integers", doublingChain(40, {0x10, 0x01}), false},
        // Small enough to read once, but seconds and hundreds of megabytes
        // to read in both forms and write back.
        {"131,072 integers", doublingChain(17, {0x10, 0x01}), false},
        {"4,096 texts of 4,000 bytes", doublingChain(12, text(4000)), false},
        {"an array holding itself", handMadeBinary({{0xA1, 0x00}}), false},
        {"two arrays holding each other", handMadeBinary({{0xA1, 0x01}, {0xA1, 0x00}}), false},
        {"a dictionary whose value is itself", handMadeBinary({{0xD1, 0x01, 0x00}, {0x51, 'k'}}),
         false},
        {"a thousand texts shared", doublingChain(10, text(180)), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plist::isBinaryWithinBounds(c.bytes), c.read);
        EXPECT_EQ(Plist::readBinaryInPlace(c.bytes).has_value(), c.read);
        EXPECT_EQ(Plist::read(c.bytes).has_value(), c.read);
    }
    auto shared = Plist::read(doublingChain(10, text(180)));
    ASSERT_TRUE(shared);
    const PlistValue *leaf = &*shared;
    for (int i = 0; i < 10; ++i)
        leaf = &leaf->get<PlistValue::Array>()->back();
    EXPECT_EQ(*leaf->get<std::string>(), std::string(180, 'x'));
}

// A text stored as ASCII whose bytes make no UTF-8 is refused by both
// readers (libplist passed such bytes on, then wrote the text as an empty one
// it could not read back); what both read, both read back once written.
TEST(Plist, TextsThatAreNoUTF8AreRefused) {
    const std::vector<std::uint8_t> refused[] = {
        handMadeBinary({{0x53, 'a', 0xFA, 'b'}}),
        handMadeBinary({{0xA2, 0x01, 0x01}, {0x53, 'a', 0xFA, 'b'}}),
        handMadeBinary({{0xD1, 0x01, 0x02}, {0x51, 0xE9}, {0x10, 0x2A}}),
    };
    for (const auto &bytes : refused) {
        EXPECT_FALSE(Plist::readBinaryInPlace(bytes));
        EXPECT_FALSE(Plist::read(bytes));
    }
    for (const auto &bytes :
         {handMadeBinary({{0x53, 'a', 'b', 'c'}}),
          handMadeBinary({{0xD1, 0x01, 0x02}, {0x52, 0xC3, 0xA9}, {0x53, 'a', 0xC3, 0xA9}})}) {
        auto read = Plist::read(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(*Plist::readBinaryInPlace(bytes), Plist::view(*read));
        EXPECT_EQ(Plist::read(Plist::writeBinary(*read)), read);
    }
}
