#include "screens/home/HomePageState.h"

namespace sonvarex::ui {

std::string unwritableFolderMessage(const std::filesystem::path& folder, const AppLocalizations& localizations)
{
    const std::string where = folder.empty() ? std::string(localized(localizations, "(no Documents folder)", "（无文档文件夹）"))
                                             : folder.string();
    return std::string(localized(localizations, "The data folder ", "数据文件夹 ")) + where +
           std::string(localized(localizations,
                                 " cannot be written: sensors, calibrations, settings and records will not be kept.",
                                 " 无法写入：传感器、校准、设置和记录都不会被保存。"));
}

std::string unreadFilesMessage(const std::vector<UnreadCatalogueFile>& unread, const AppLocalizations& localizations)
{
    std::string message;
    for (const auto& file : unread) {
        if (!message.empty())
            message += "\n";
        const std::string copy = file.keptAs.filename().string();
        if (copy.empty())
            message += file.fileName + std::string(localized(localizations,
                                                             " could not be read, and no copy of it could be kept; "
                                                             "it is left as it is",
                                                             " 无法读取，也无法保存副本；该文件保持原样"));
        else
            message += file.fileName + std::string(localized(localizations, " could not be read; it was kept as ",
                                                             " 无法读取，已另存为 "))
                       + copy;
    }
    return message;
}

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
