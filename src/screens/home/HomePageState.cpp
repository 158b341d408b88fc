#include "screens/home/HomePageState.h"

#include <algorithm>

#include "model/FailureCause.h"
#include "screens/measurement/SensorStatusHeaderState.h"
#include "screens/records/RecordsListState.h"

namespace sonvarex::ui {

std::optional<StartNotice> recoveredRecordingsNotice(const RecordRecovery& recovery, const AppLocalizations& l)
{
    const std::size_t n = recovery.adopted.size();
    if (n == 0)
        return std::nullopt;
    const auto text = [&l](const std::string& english, const std::string& chinese) {
        return std::string(localized(l, english, chinese));
    };
    const auto stoppedCleanly = [&recovery](const RecordInfoPtr& record) {
        const auto& stopped = recovery.stoppedCleanly;
        return std::find(stopped.begin(), stopped.end(), record) != stopped.end();
    };
    const auto recordLines = [&](bool stopped) {
        std::string lines;
        for (const RecordInfoPtr& record : recovery.adopted)
            if (stoppedCleanly(record) == stopped)
                lines += "\n" + record->name + text(", started ", "，开始于 ") + recordStartText(*record) +
                         text(", length ", "，时长 ") + recordLengthText(*record);
        return lines;
    };
    const std::size_t stopped = recovery.stoppedCleanly.size();
    const std::size_t interrupted = n - stopped;
    StartNotice notice;
    notice.name = "recoveredRecordings";
    notice.title = interrupted > 0 ? text("Interrupted recordings", "中断的录制")
                                   : text("Recordings listed at this start", "本次启动时列出的录制");
    if (interrupted > 0) {
        const std::string count = std::to_string(interrupted);
        notice.text = interrupted == 1
                          ? text("1 interrupted recording was recovered:", "已恢复 1 个中断的录制：")
                          : text(count + " interrupted recordings were recovered:", "已恢复 " + count + " 个中断的录制：");
        notice.text += recordLines(false);
    }
    if (stopped > 0) {
        // Its recorder finished it; only the records list could not take it then.
        const std::string count = std::to_string(stopped);
        if (!notice.text.empty())
            notice.text += "\n\n";
        notice.text += stopped == 1 ? text("1 recording that was stopped but could not be listed was listed at this start:",
                                           "1 个已停止但未能列入记录列表的录制已在本次启动时列出：")
                                    : text(count + " recordings that were stopped but could not be listed were listed "
                                                   "at this start:",
                                           count + " 个已停止但未能列入记录列表的录制已在本次启动时列出：");
        notice.text += recordLines(true);
    }
    notice.text += "\n\n";
    if (recovery.listSaved) {
        notice.text += n == 1 ? text("It is in the records list.", "可在记录列表中找到。")
                              : text("They are in the records list.", "可在记录列表中找到。");
        return notice;
    }
    const std::string cause = recovery.listFailure ? failureCauseText(l, *recovery.listFailure) : std::string();
    notice.text += failureText(l, text("The records list could not be saved", "记录列表无法保存"), cause) +
                   text(n == 1 ? " Its file stays in the records folder and is listed at the next start."
                               : " Their files stay in the records folder and are listed at the next start.",
                        "文件仍保留在记录文件夹中，下次启动时将列出。");
    return notice;
}

std::vector<StartNotice> startNotices(const std::optional<UnwritableDataFolder>& unwritable,
                                      const std::vector<UnreadCatalogueFile>& unread, const RecordRecovery& recovery,
                                      const AppLocalizations& l)
{
    std::vector<StartNotice> notices;
    if (unwritable)
        notices.push_back({"unwritableDataFolder",
                           std::string(localized(l, "The data folder cannot be written", "数据文件夹无法写入")),
                           unwritableFolderMessage(*unwritable, l)});
    else if (!unread.empty())
        notices.push_back({"unreadFiles", std::string(localized(l, "Damaged files", "已损坏的文件")),
                           unreadFilesMessage(unread, l)});
    if (auto recovered = recoveredRecordingsNotice(recovery, l))
        notices.push_back(std::move(*recovered));
    return notices;
}

std::string unwritableFolderMessage(const UnwritableDataFolder& unwritable, const AppLocalizations& localizations)
{
    const auto text = [&localizations](std::string_view english, std::string_view chinese) {
        return std::string(localized(localizations, english, chinese));
    };
    const std::string where = unwritable.folder.empty() ? text("(no Documents folder)", "（无文档文件夹）")
                                                        : unwritable.folder.string();
    // Without an error number the cause is the console's English, which a Chinese page would not read.
    const std::string cause = unwritable.cause.errorNumber() != 0 ? failureCauseText(localizations, unwritable.cause)
                                                                  : std::string();
    return text("The data folder ", "数据文件夹 ") + where +
           (cause.empty() ? text(" cannot be written", " 无法写入") : text(" cannot be written (", " 无法写入（") +
                                                                          cause + text(")", "）")) +
           text(": sensors, calibrations, settings and records will not be kept.",
                "：传感器、校准、设置和记录都不会被保存。");
}

std::string unreadFilesMessage(const std::vector<UnreadCatalogueFile>& unread, const AppLocalizations& localizations)
{
    const auto text = [&localizations](std::string_view english, std::string_view chinese) {
        return std::string(localized(localizations, english, chinese));
    };
    const auto causeText = [&localizations](const ReadCause& cause) {
        return isChinese(localizations) ? cause.chinese : cause.english;
    };
    std::string message;
    for (const auto& file : unread) {
        if (!message.empty())
            message += "\n";
        const std::string copy = file.keptAs.filename().string();
        std::string causes;
        for (const ReadCause& cause : file.causes)
            causes += (causes.empty() ? text(" (", "（") : text("; ", "；")) + causeText(cause);
        if (!causes.empty())
            causes += text(")", "）");
        message += file.fileName;
        if (file.readInPart)
            message += copy.empty() ? text(" was read only in part", " 仅部分读取") + causes +
                                          text(", and no copy of it could be kept; it is left as it is",
                                               "，也无法保存副本；该文件保持原样")
                                    : text(" was read only in part", " 仅部分读取") + causes +
                                          text("; it was kept as ", "，已另存为 ") + copy;
        else
            message += copy.empty() ? text(" could not be read", " 无法读取") + causes +
                                          text(", and no copy of it could be kept; it is left as it is",
                                               "，也无法保存副本；该文件保持原样")
                                    : text(" could not be read", " 无法读取") + causes +
                                          text("; it was kept as ", "，已另存为 ") + copy;
        if (file.builtInsStandIn)
            message += text("; the built-in schedules stand in until the file is mended",
                            "；在该文件修复之前，由内置校准方案代替");
        if (!file.leftOut.empty())
            message += text(". Left out, and kept in the file by every save until it is mended: ",
                            "。以下条目未读取，每次保存都会在文件中保留其原文，直至修复：");
        const bool sensors = file.fileName == "sensors.json";
        const bool transducers = file.fileName == "transducers.json";
        for (std::size_t i = 0; i < file.leftOut.size(); ++i) {
            const UnreadEntry& entry = file.leftOut[i];
            const std::string place = std::to_string(entry.at + 1);
            if (i > 0)
                message += text("; ", "；");
            message += sensors       ? text("sensor ", "第 ") + place + text("", " 个传感器")
                       : transducers ? text("transducer ", "第 ") + place + text("", " 个传感器探头")
                                     : text("schedule ", "第 ") + place + text("", " 个校准方案");
            if (!entry.name.empty())
                message += text(" \"", "“") + entry.name + text("\"", "”");
            message += text(" (", "（") + causeText(entry.why) + text(")", "）");
        }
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

bool HomePageState::offersSimulatedSensors(const TileNeeds& needs, const SimulatedSensors* simulated) const
{
    return needs.sensor && ui::offersSimulatedSensors(monitor.current, simulated);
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
