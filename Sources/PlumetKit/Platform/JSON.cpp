/*
 * Wraps nlohmann::json in three ways. `read` streams parse events to a caller's `Events` through
 * an adapter. `readObject` keeps only the string and boolean members of a top-level object.
 * `Writer` builds JSON text by appending, keeping a stack of open containers so it can place
 * commas and closing characters.
 */
#include "Platform/JSON.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace plumet::JSON {

using Value = nlohmann::json;

namespace {

// Hands nlohmann's parse events on to ours.
class Adapter : public nlohmann::json_sax<Value> {
  public:
    // Each callback answers with the caller's answer, and false stops the parse.
    explicit Adapter(Events &events) : events_(events) {}

    bool null() override { return events_.null(); }
    bool boolean(bool value) override { return events_.boolean(value); }
    // Every number becomes a double, so integers beyond 2^53 lose precision.
    bool number_integer(number_integer_t value) override {
        return events_.number(static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return events_.number(static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t &) override {
        return events_.number(value);
    }
    bool string(string_t &value) override { return events_.string(value); }
    bool binary(binary_t &) override { return false; } // a JSON text has none
    bool start_object(std::size_t) override { return events_.startObject(); }
    bool key(string_t &name) override { return events_.key(name); }
    bool end_object() override { return events_.endObject(); }
    bool start_array(std::size_t) override { return events_.startArray(); }
    bool end_array() override { return events_.endArray(); }
    // Answering false makes `sax_parse` return false instead of throwing.
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &) override {
        return false;
    }

  private:
    Events &events_;
};

} // namespace

bool read(std::string_view text, Events &events) {
    Adapter adapter(events);
    return Value::sax_parse(text, &adapter);
}

std::optional<Members> readObject(std::string_view text) {
    // With exceptions off, a parse failure yields a discarded value, which `is_object` rejects
    // just like a non-object.
    Value value = Value::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    Members members;
    // Members of other types (numbers, null, arrays, objects) are skipped, and a name already
    // stored is overwritten.
    for (const auto &[name, member] : value.items()) {
        if (member.is_string())
            members.texts.insert_or_assign(name, member.get<std::string>());
        else if (member.is_boolean())
            members.flags.insert_or_assign(name, member.get<bool>());
    }
    return members;
}

// The text written so far, and for each container open, innermost last,
// its closing character and whether a value was written in it.
struct Writer::State {
    std::string text;
    std::vector<char> closing;
    std::vector<bool> filled;
    // Set by `key`, so the value that follows it takes no comma.
    bool afterKey = false;

    // The comma between two values of a container; none after a key.
    void beginValue() {
        if (afterKey) {
            afterKey = false;
            return;
        }
        // A value outside every container, at the top level, never takes a comma.
        if (filled.empty())
            return;
        // For `beginArray`, `number(1)`, `number(2)`, the first number finds `filled` false and
        // writes no comma, and the second finds it true: "[1,2".
        if (filled.back())
            text += ',';
        filled.back() = true;
    }

    void open(char opening, char closes) {
        beginValue();
        text += opening;
        closing.push_back(closes);
        filled.push_back(false);
    }

    // A text as nlohmann writes it. Plain ASCII that needs no escape, as
    // nearly every path and digest is, is copied as it stands.
    void quoted(std::string_view value) {
        bool plain = std::all_of(value.begin(), value.end(), [](char c) {
            return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
        });
        if (!plain) {
            // With `ensure_ascii` false and the replace handler, non-ASCII UTF-8 is kept as it is
            // and invalid bytes become U+FFFD instead of throwing.
            text += Value(std::string(value)).dump(-1, ' ', false, Value::error_handler_t::replace);
            return;
        }
        text += '"';
        text += value;
        text += '"';
    }
};

Writer::Writer(std::size_t expected) : state_(std::make_unique<State>()) {
    state_->text.reserve(expected);
}
Writer::~Writer() = default;

void Writer::beginArray() { state_->open('[', ']'); }
void Writer::beginObject() { state_->open('{', '}'); }

// Each call must close a container that was opened earlier. It writes that container's own closing
// character and drops its entry from both stacks.
void Writer::end() {
    state_->text += state_->closing.back();
    state_->closing.pop_back();
    state_->filled.pop_back();
}

void Writer::key(std::string_view name) {
    state_->beginValue();
    state_->quoted(name);
    state_->text += ':';
    state_->afterKey = true;
}

void Writer::string(std::string_view value) {
    state_->beginValue();
    state_->quoted(value);
}

void Writer::number(double value) {
    state_->beginValue();
    // nlohmann writes a NaN or an infinity as null.
    state_->text += Value(value).dump();
}

std::string Writer::finish() { return std::move(state_->text); }

} // namespace plumet::JSON
