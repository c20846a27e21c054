#pragma once

#include "Platform/Process.hpp"

#include "Support/TemporaryFolder.hpp"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// The real git, the judge of our own readers of its formats, kept from this
// machine's settings: no system file, and HOME and XDG_CONFIG_HOME in an
// empty private folder. The process's own environment says the same for as
// long as this lives, so that our readers, which look there for the author's
// files, look where git looks.
class RealGit {
  public:
    RealGit() {
        set("HOME", home_.path().string());
        set("XDG_CONFIG_HOME", home_.path().string());
        set("GIT_CONFIG_NOSYSTEM", "1");
        for (const char *name :
             {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_DIR", "GIT_WORK_TREE",
              "GIT_INDEX_FILE", "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT"})
            set(name, std::nullopt);
    }
    ~RealGit() {
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
            if (saved->second)
                setenv(saved->first.c_str(), saved->second->c_str(), 1);
            else
                unsetenv(saved->first.c_str());
        }
    }
    RealGit(const RealGit &) = delete;
    RealGit &operator=(const RealGit &) = delete;

    // The empty folder HOME and XDG_CONFIG_HOME name.
    const std::filesystem::path &home() const { return home_.path(); }

    // Runs git with `arguments`, from `folder` when one is given.
    ProcessResult run(const std::vector<std::string> &arguments,
                      const std::optional<std::filesystem::path> &folder = std::nullopt,
                      const std::optional<std::string> &input = std::nullopt) const {
        ProcessRequest request;
        request.program = "/usr/bin/git";
        if (folder)
            request.arguments = {"-C", folder->string()};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = Process::currentEnvironment();
        request.input = input;
        return Process::run(request);
    }

  private:
    void set(const std::string &name, const std::optional<std::string> &value) {
        const char *old = getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

    TemporaryFolder home_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace plumet::testing
