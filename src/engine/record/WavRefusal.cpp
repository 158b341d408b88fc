#include "engine/record/WavRefusal.h"

#include <cstdio>

#include "model/FailureCause.h"

namespace sonvarex {

std::optional<WavRefusal> recordShapeRefusal(std::int64_t sampleRate, std::int64_t channels)
{
    WavRefusal refusal;
    if (sampleRate < minRecordSampleRate || sampleRate > maxRecordSampleRate) {
        refusal.problem = WavProblem::sampleRate;
        refusal.value = sampleRate;
    } else if (channels < 1 || channels > maxRecordChannels) {
        refusal.problem = WavProblem::channelCount;
        refusal.value = channels;
    } else {
        return std::nullopt;
    }
    return refusal;
}

std::string recordJobFailureCause(const AppLocalizations& l, const WavRefusal& refusal, const std::string& message)
{
    if (refusal.problem != WavProblem::none)
        return wavRefusalText(l, refusal);
    return message;
}

std::string wavRefusalText(const AppLocalizations& l, const WavRefusal& r)
{
    const std::string value = std::to_string(r.value);
    const bool zh = isChinese(l);
    switch (r.problem) {
    case WavProblem::none:
        return {};
    case WavProblem::missing:
        return std::string(localized(l, "the file is missing", "文件不存在"));
    case WavProblem::unreadable: {
        const std::string cause = systemCauseText(l, r.errorNumber);
        return std::string(localized(l, "the file cannot be read", "无法读取文件")) +
               (cause.empty() ? "" : (zh ? "：" : ": ") + cause);
    }
    case WavProblem::notRiffWave:
        return std::string(localized(l, "not a WAV file (no RIFF/WAVE header)", "不是WAV文件（没有RIFF/WAVE文件头）"));
    case WavProblem::bigEndian:
        return std::string(localized(l, "not PCM: big-endian (RIFX)", "不是PCM：大端字节序（RIFX）"));
    case WavProblem::floatSamples:
        return std::string(localized(l, "not PCM: IEEE float samples", "不是PCM：IEEE浮点采样"));
    case WavProblem::aLaw:
        return std::string(localized(l, "not PCM: A-law", "不是PCM：A律编码"));
    case WavProblem::muLaw:
        return std::string(localized(l, "not PCM: u-law", "不是PCM：μ律编码"));
    case WavProblem::otherEncoding: {
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04X", static_cast<unsigned>(r.value & 0xFFFF));
        return zh ? std::string("不是PCM：格式 ") + tag : std::string("not PCM: format ") + tag;
    }
    case WavProblem::sampleWidth:
        return zh ? "不支持" + value + "位采样（支持8、16、24、32位）"
                  : value + "-bit samples are not read (8, 16, 24 or 32 bits are)";
    case WavProblem::blockAlign:
        return zh ? "块对齐 " + value + " 与声道数和采样位数不符"
                  : "the block align " + value + " does not match the channels and the sample width";
    case WavProblem::sampleRate:
        return zh ? "采样率 " + value + " Hz 超出范围（1 Hz 至 384 kHz）"
                  : "the sample rate " + value + " Hz is out of range (1 Hz to 384 kHz)";
    case WavProblem::channelCount:
        return zh ? "声道数 " + value + " 超出范围（1 至 " + std::to_string(maxRecordChannels) + "）"
                  : value + " channels are out of range (1 to " + std::to_string(maxRecordChannels) + ")";
    case WavProblem::noFormat:
        return std::string(localized(l, "no fmt chunk before the data", "数据之前没有fmt块"));
    case WavProblem::noData:
        return std::string(localized(l, "no data chunk", "没有data块"));
    case WavProblem::emptyData:
        return std::string(localized(l, "the data chunk holds no frame", "data块中没有完整的采样帧"));
    case WavProblem::dataPastEnd:
        return std::string(localized(l, "the data chunk runs past the end of the file", "data块超出文件末尾"));
    case WavProblem::truncated:
        return std::string(localized(l, "the file is shorter than its header says", "文件比其文件头所述的短"));
    case WavProblem::damagedChunk:
        return zh ? "\"" + r.chunk + "\"块已损坏" : "the \"" + r.chunk + "\" chunk is damaged";
    }
    return {};
}

} // namespace sonvarex
