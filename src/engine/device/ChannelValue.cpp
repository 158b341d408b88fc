#include "engine/device/ChannelValue.h"

#include <stdexcept>

namespace sonvarex {

namespace {

[[noreturn]] void wrongKind(const char* expected)
{
    throw std::logic_error(std::string("channel value is not ") + expected);
}

} // namespace

bool ChannelValue::asBool() const
{
    if (kind_ != Kind::boolean)
        wrongKind("a bool");
    return boolean_;
}

std::int64_t ChannelValue::asInt() const
{
    if (kind_ != Kind::integer)
        wrongKind("an integer");
    return integer_;
}

double ChannelValue::asReal() const
{
    if (kind_ != Kind::real)
        wrongKind("a double");
    return real_;
}

const std::string& ChannelValue::asText() const
{
    if (kind_ != Kind::text)
        wrongKind("a text");
    return text_;
}

const std::vector<std::int32_t>& ChannelValue::asInt32List() const
{
    if (kind_ != Kind::int32List)
        wrongKind("a list of 32-bit integers");
    return ints_;
}

std::vector<std::int32_t>& ChannelValue::asInt32List()
{
    if (kind_ != Kind::int32List)
        wrongKind("a list of 32-bit integers");
    return ints_;
}

const ChannelValue::List& ChannelValue::asList() const
{
    if (kind_ != Kind::list)
        wrongKind("a list");
    return list_;
}

const ChannelValue::Map& ChannelValue::asMap() const
{
    if (kind_ != Kind::map)
        wrongKind("a map");
    return map_;
}

const ChannelValue* ChannelValue::find(std::string_view key) const
{
    if (kind_ != Kind::map)
        return nullptr;
    const auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

bool ChannelValue::operator==(const ChannelValue& other) const
{
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::null:
        return true;
    case Kind::boolean:
        return boolean_ == other.boolean_;
    case Kind::integer:
        return integer_ == other.integer_;
    case Kind::real:
        return real_ == other.real_;
    case Kind::text:
        return text_ == other.text_;
    case Kind::int32List:
        return ints_ == other.ints_;
    case Kind::list:
        return list_ == other.list_;
    case Kind::map:
        return map_ == other.map_;
    }
    return false;
}

} // namespace sonvarex
