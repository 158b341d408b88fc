#pragma once
// The small value type the device channels carry, standing in for the platform's standard codec: null, bool,
// 64-bit integer, double, text, list of 32-bit integers, list and map with text keys.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarex {

class ChannelValue {
public:
    enum class Kind { null, boolean, integer, real, text, int32List, list, map };
    using List = std::vector<ChannelValue>;
    using Map = std::map<std::string, ChannelValue, std::less<>>;

    ChannelValue() = default;
    ChannelValue(std::nullptr_t) {}
    ChannelValue(bool value) : kind_(Kind::boolean), boolean_(value) {}
    ChannelValue(int value) : kind_(Kind::integer), integer_(value) {}
    ChannelValue(std::int64_t value) : kind_(Kind::integer), integer_(value) {}
    ChannelValue(double value) : kind_(Kind::real), real_(value) {}
    ChannelValue(const char* value) : kind_(Kind::text), text_(value) {}
    ChannelValue(std::string value) : kind_(Kind::text), text_(std::move(value)) {}
    ChannelValue(std::vector<std::int32_t> value) : kind_(Kind::int32List), ints_(std::move(value)) {}
    ChannelValue(List value) : kind_(Kind::list), list_(std::move(value)) {}
    ChannelValue(Map value) : kind_(Kind::map), map_(std::move(value)) {}

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }
    bool isBool() const { return kind_ == Kind::boolean; }
    bool isInt() const { return kind_ == Kind::integer; }
    bool isReal() const { return kind_ == Kind::real; }
    bool isText() const { return kind_ == Kind::text; }
    bool isInt32List() const { return kind_ == Kind::int32List; }
    bool isList() const { return kind_ == Kind::list; }
    bool isMap() const { return kind_ == Kind::map; }

    // Each accessor expects its kind; asked of another kind it raises std::logic_error.
    bool asBool() const;
    std::int64_t asInt() const;
    double asReal() const;
    const std::string& asText() const;
    const std::vector<std::int32_t>& asInt32List() const;
    std::vector<std::int32_t>& asInt32List();
    const List& asList() const;
    const Map& asMap() const;

    // The value of a key of a map, or null when the value is no map or lacks the key.
    const ChannelValue* find(std::string_view key) const;

    bool operator==(const ChannelValue& other) const;

private:
    Kind kind_ = Kind::null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    std::string text_;
    std::vector<std::int32_t> ints_;
    List list_;
    Map map_;
};

} // namespace sonvarex
