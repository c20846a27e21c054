#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// JSON over nlohmann-json: reading a text as a stream of events or as one
// object's plain members, and writing compact texts.
namespace plumet::JSON {

// What a reader meets, in document order. Every handler answers whether to
// go on; false stops the reading, which then fails.
class Events {
  public:
    virtual ~Events() = default;
    virtual bool null() = 0;
    virtual bool boolean(bool value) = 0;
    // Whole numbers too, turned into doubles.
    virtual bool number(double value) = 0;
    virtual bool string(std::string &value) = 0;
    virtual bool startObject() = 0;
    virtual bool key(std::string &name) = 0;
    virtual bool endObject() = 0;
    virtual bool startArray() = 0;
    virtual bool endArray() = 0;
};

// Reads the text, telling `events` what it meets without building the
// document. False when the text is not JSON or a handler stopped it.
bool read(std::string_view text, Events &events);

// The text and true-or-false members of a text that is one JSON object, by
// name (a name given twice: its last value); members of other kinds are left
// out. Absent when the text is not a JSON object.
struct Members {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> flags;

    bool operator==(const Members &) const = default;
};
std::optional<Members> readObject(std::string_view text);

// Writes a JSON text value by value as they come, compact: no spaces, text
// kept as UTF-8 with every ill-formed sequence replaced by U+FFFD, numbers in
// their shortest exact form (whole ones with ".0"). Members are written in
// the order given: a caller gives each key of an object once.
class Writer {
  public:
    // `expected`: about how long the text will be, so that it is written
    // without growing (and copied) step by step.
    explicit Writer(std::size_t expected = 0);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // Containers: every begin has its end. Inside an object, each value
    // follows its `key`.
    void beginArray();
    void beginObject();
    void end();
    void key(std::string_view name);

    void string(std::string_view value);
    void number(double value);

    // The text of the one value written, handed over: the writer is done.
    std::string finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace plumet::JSON
