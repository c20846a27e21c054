/*
 * Changes environment variables for a scope: set and unset first record the variable's prior
 * value, and the destructor writes each recorded value back or unsets a name that had none.
 */
#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace plumet::testing {

// Sets environment variables for the life of the object and puts the old
// values back afterwards.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment() {
        for (const auto &[name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    void set(const std::string &name, const std::string &value) {
        remember(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset(const std::string &name) {
        remember(name);
        ::unsetenv(name.c_str());
    }

  private:
    void remember(const std::string &name) {
        // Only the first change to a name is recorded, so set("X","a") then set("X","b") still
        // restores X's value from before either call.
        if (saved_.contains(name))
            return;
        const char *value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace plumet::testing
