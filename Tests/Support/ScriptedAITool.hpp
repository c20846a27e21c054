#pragma once

// Fake AI tools that answer a conversation: run n of the tool answers with
// the n-th reply given (the last one again once they run out) and keeps its
// prompt, so a test can follow an exchange of several rounds.

#include "Support/FakeAITools.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace plumet::testing {

class ScriptedAITool {
  public:
    // `tool` is "claude" (answers inside its JSON result object) or "codex"
    // (writes the answer to the file after "-o").
    ScriptedAITool(FakeAIWorld &world, const std::string &tool,
                   const std::vector<std::string> &replies)
        : world_(world), tool_(tool) {
        for (std::size_t i = 0; i < replies.size(); ++i) {
            std::string reply = replies[i];
            if (tool == "claude")
                reply = nlohmann::json{{"type", "result"}, {"is_error", false}, {"result", reply}}
                            .dump();
            std::string name = tool + "-reply-" + std::to_string(i + 1);
            world.cannedFile(name, reply);
            if (i + 1 == replies.size())
                world.cannedFile(tool + "-reply-last", reply);
        }
        std::string canned = (world.records() / ("canned-" + tool + "-reply-")).string();
        std::string body = FakeAIWorld::lastMessageFile() +
                           "n=$(cat \"$R.count\" 2>/dev/null || echo 0)\n"
                           "n=$((n+1))\n"
                           "echo $n > \"$R.count\"\n"
                           "cat > \"$R.stdin-$n\"\n"
                           "f='" +
                           canned +
                           "'$n\n"
                           "[ -f \"$f\" ] || f='" +
                           canned + "last'\n";
        body += tool == "claude" ? "cat \"$f\"\n" : "cat \"$f\" > \"$out\"\n";
        world.writeTool(tool, body);
    }

    // How many times the tool ran.
    int runs() const {
        std::string count = readFile(world_.records() / (tool_ + ".count"));
        return count == "<missing>" ? 0 : std::stoi(count);
    }

    // The prompt of run n (from 1).
    std::string prompt(int n) const {
        return readFile(world_.records() / (tool_ + ".stdin-" + std::to_string(n)));
    }

  private:
    FakeAIWorld &world_;
    std::string tool_;
};

} // namespace plumet::testing
