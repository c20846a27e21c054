#pragma once

#include <string_view>

namespace twik {

// The usage text, shown for no command, an unknown command and too few
// arguments: one literal line per printed line. It ends without a newline of
// its own.
// clang-format off
inline constexpr std::string_view usage =
    "twik — Talewick: picture books as projects\n"
    "\n"
    "  twik new <book> --title <t> [--lang en] [--trim square-8.5]\n"
    "  twik import <file.pdf> <book> [--title <t>]\n"
    "  twik check <book> [--lang <l>]\n"
    "  twik run <book> [--lang <l>] [-m <message>] <script|->      apply commands (see the command language)\n"
    "  twik export <book> amazon-interior|amazon-cover|home|images [--lang <l>] [--out <path>]\n"
    "  twik render <book> <page> [--lang <l>] [--out <png>] [--dpi 100]\n"
    "  twik sheet <book> [--lang <l>] [--out <png>]                 all pages on one image\n"
    "  twik ai <book> \"<request>\" [--provider claude|chatgpt] [--lang <l>] [--page <n>]\n"
    "  twik translate <book> <lang>… [--provider claude|chatgpt]   new editions, fitted\n"
    "  twik prompt <book> <page> [--lang <l>]                      the picture prompt for ChatGPT\n"
    "  twik picture <book> <page> [--lang <l>] [--edit \"<what to change>\"] [--clean]\n"
    "  twik learn <book>                                            art style + characters from the pictures (ChatGPT)\n"
    "  twik fit <book> [<lang>…]                                   one text size per edition\n"
    "  twik ai-prompt <book> \"<request>\" [--lang <l>]              print the prompt the AI gets\n"
    "  twik ai-apply <book> <reply.txt> [--lang <l>] [-m <message>]\n"
    "  twik history <book> · undo <book> · redo <book> · diff <book> <from> [<to>]\n"
    "  twik status                                                  AI tools found and signed in";
// clang-format on

} // namespace twik
