#include "Platform/JSON.hpp"

#include <nlohmann/json.hpp>

#include <vector>

namespace plumet::JSON {

using Value = nlohmann::json;

namespace {

// Hands nlohmann's parse events on to ours.
class Adapter : public nlohmann::json_sax<Value> {
  public:
    explicit Adapter(Events &events) : events_(events) {}

    bool null() override { return events_.null(); }
    bool boolean(bool value) override { return events_.boolean(value); }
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
    Value value = Value::parse(text, nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    Members members;
    for (const auto &[name, member] : value.items()) {
        if (member.is_string())
            members.texts.insert_or_assign(name, member.get<std::string>());
        else if (member.is_boolean())
            members.flags.insert_or_assign(name, member.get<bool>());
    }
    return members;
}

// The values being built, innermost last, with the key each waits under.
struct Writer::State {
    std::vector<Value> open;
    std::vector<std::string> keys;
    Value done;

    void add(Value value) {
        if (open.empty()) {
            done = std::move(value);
        } else if (open.back().is_array()) {
            open.back().push_back(std::move(value));
        } else {
            open.back()[keys.back()] = std::move(value);
            keys.pop_back();
        }
    }
};

Writer::Writer() : state_(std::make_unique<State>()) {}
Writer::~Writer() = default;

void Writer::beginArray() { state_->open.push_back(Value::array()); }
void Writer::beginObject() { state_->open.push_back(Value::object()); }

void Writer::end() {
    Value value = std::move(state_->open.back());
    state_->open.pop_back();
    state_->add(std::move(value));
}

void Writer::key(std::string_view name) { state_->keys.emplace_back(name); }
void Writer::string(std::string_view value) { state_->add(Value(std::string(value))); }
void Writer::number(double value) { state_->add(Value(value)); }

std::string Writer::text() const {
    return state_->done.dump(-1, ' ', false, Value::error_handler_t::replace);
}

} // namespace plumet::JSON
