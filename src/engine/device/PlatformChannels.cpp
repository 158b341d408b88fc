#include "engine/device/PlatformChannels.h"

#include <map>

namespace sonvarex {

namespace {

template <class Channel>
std::map<std::string, std::shared_ptr<Channel>, std::less<>>& registry()
{
    static std::map<std::string, std::shared_ptr<Channel>, std::less<>> channels;
    return channels;
}

template <class Channel>
std::shared_ptr<Channel> lookup(std::string_view name)
{
    const auto& channels = registry<Channel>();
    const auto it = channels.find(name);
    return it == channels.end() ? nullptr : it->second;
}

} // namespace

void registerMethodChannel(std::string_view name, std::shared_ptr<MethodChannel> channel)
{
    registry<MethodChannel>()[std::string(name)] = std::move(channel);
}

void registerMessageChannel(std::string_view name, std::shared_ptr<MessageChannel> channel)
{
    registry<MessageChannel>()[std::string(name)] = std::move(channel);
}

std::shared_ptr<MethodChannel> methodChannel(std::string_view name)
{
    return lookup<MethodChannel>(name);
}

std::shared_ptr<MessageChannel> messageChannel(std::string_view name)
{
    return lookup<MessageChannel>(name);
}

void clearPlatformChannels()
{
    registry<MethodChannel>().clear();
    registry<MessageChannel>().clear();
}

} // namespace sonvarex
