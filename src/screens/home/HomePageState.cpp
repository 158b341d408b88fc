#include "screens/home/HomePageState.h"

namespace sonvarex::ui {

std::optional<std::string> HomePageState::tileCheckMessage(const TileNeeds& needs,
                                                           const AppLocalizations& localizations) const
{
    if (!needs.sensor)
        return std::nullopt;
    if (!monitor.current)
        return std::string(localized(localizations, "Please plugin sensor", "请插入您的传感器"));
    if (enabledInputCount(*monitor.current) == 0)
        return std::string(
            localized(localizations, "No enabled input in current sensor!", "当前传感器没有可用的输入通道!"));
    if (needs.connection && monitor.disconnected)
        return std::string(localized(localizations, "Sensor disconnected", "传感器已经断开连接，请连接后重试。"));
    return std::nullopt;
}

std::optional<std::string> HomePageState::sensorChangedMessage(const SensorPtr& checked,
                                                               const AppLocalizations& localizations) const
{
    if (monitor.current && monitor.current == checked)
        return std::nullopt;
    return std::string(monitor.current
                           ? localized(localizations, "The sensor changed. Please try again.", "传感器已更换，请重试。")
                           : localized(localizations, "Please plugin sensor", "请插入您的传感器"));
}

std::optional<std::string> HomePageState::recheckMessage(const TileNeeds& needs, const SensorPtr& checked,
                                                         const AppLocalizations& localizations) const
{
    if (auto message = sensorChangedMessage(checked, localizations))
        return message;
    return tileCheckMessage(needs, localizations);
}

bool HomePageState::beginAction()
{
    if (pending)
        return false;
    pending = true;
    return true;
}

} // namespace sonvarex::ui
