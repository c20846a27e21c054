/*
 * Checks `AIReply::parse`, which separates a reply into prose for the author (`text`) and
 * commands, and the verb set `AIReply::knownVerbs` that parse and the prompt tests both rely on.
 * Each case pairs a raw reply with the expected prose and commands.
 */
#include "AI/AIReply.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

struct ReplyCase {
    const char *name;
    std::string reply;
    std::string text;
    std::string commands;
};

TEST(AIReply, SplitsProseFromCommands) {
    // Fenced blocks tagged plumet or text, or left bare, supply commands; prose around them joins
    // in order. Without a fence, a line whose first word is a verb in any case is a command, and a
    // "<<<" left open on that line carries the command to the line holding ">>>".
    const ReplyCase cases[] = {
        {"one plumet block",
         "I shortened page 3.\nIt fits now.\n```plumet\ntext 3 <<<\nShort.\n>>>\nsize 20\n```",
         "I shortened page 3.\nIt fits now.", "text 3 <<<\nShort.\n>>>\nsize 20"},
        {"prose after the block joins the prose before it",
         "Before.\n```plumet\nsize 20\n```\nAfter.", "Before.\nAfter.", "size 20"},
        {"a text-tagged fence", "Done.\n```text\nsize 20\n```", "Done.", "size 20"},
        {"a bare fence", "Done.\n```\nsize 20\n```", "Done.", "size 20"},
        {"a fence with leading blanks", "Done.\n   ```plumet\nsize 20\n\t```", "Done.", "size 20"},
        {"two blocks are joined in order",
         "A.\n```plumet\nsize 20\n```\nB.\n```plumet\nalign left\nfont serif\n```", "A.\nB.",
         "size 20\nalign left\nfont serif"},
        {"an unclosed block runs to the end", "Here:\n```plumet\nsize 20\n  align left\n",
         "Here:", "size 20\n  align left\n"},
        {"an empty block picks nothing out of the prose", "```plumet\n```", "", ""},
        {"an opening fence on the last line", "Check the pages.\n```plumet", "Check the pages.",
         ""},
        {"no fence: a verb in any case starts a body that ends at >>>",
         "Here is the change:\nText 3 <<<\nsize of the moon\nfix it\n>>>\nThat is all.",
         "Here is the change:\nThat is all.", "Text 3 <<<\nsize of the moon\nfix it\n>>>"},
        {"no fence: a body closed on its own line starts none",
         "picture 2 <<<A fox in the snow.>>>\nSee you.", "See you.",
         "picture 2 <<<A fox in the snow.>>>"},
        {"no fence: prose starting with a verb counts as a command",
         "Check the spelling please.\nFix page 2.\nThanks.", "Thanks.",
         "Check the spelling please.\nFix page 2."},
        {"no fence: a verb with a letter added is not a verb", "texts are fine.\nsizes too.",
         "texts are fine.\nsizes too.", ""},
        {"no fence: leading blanks stay with the command", "Sure.\n   size 20\n\talign left",
         "Sure.", "   size 20\n\talign left"},
        {"no fence: the first word ends at a tab", "size\t20", "", "size\t20"},
        {"prose keeps its inner blank lines and loses the outer ones", "\n\n  Hello.\n\nBye.  \n\n",
         "Hello.\n\nBye.", ""},
        {"an empty reply", "", "", ""},
    };
    // The case name is attached to each failure so that a broken case can be found.
    for (const auto &c : cases) {
        AIReply reply = AIReply::parse(c.reply);
        EXPECT_EQ(reply.text, c.text) << c.name;
        EXPECT_EQ(reply.commands, c.commands) << c.name;
    }
}

TEST(AIReply, KnowsEveryVerbOfTheLanguage) {
    const auto &verbs = AIReply::knownVerbs();
    // The set holds 36 verbs and is looked up exactly, by case and by whole word; parse itself
    // accepts "Text" (see the no-fence case above), so it must compare first words without case.
    EXPECT_EQ(verbs.size(), 36u);
    for (const char *verb : {"text", "set-text", "split", "move-text", "lang", "fit-sizes", "fix",
                             "check", "describe", "swap-image", "line-height"})
        EXPECT_TRUE(verbs.contains(verb)) << verb;
    EXPECT_FALSE(verbs.contains("Text"));
    EXPECT_FALSE(verbs.contains("texts"));
}

} // namespace
} // namespace plumet
