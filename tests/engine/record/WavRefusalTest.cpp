/*
 * Checks the sentence wavRefusalText builds for a refused WAV file, in English and in Chinese. One
 * table pairs each WavRefusal with its two expected sentences, and a single loop compares them
 * through the two AppLocalizations objects. Where a sentence carries a number, a chunk name or a
 * cause, it is taken from the refusal's own fields.
 */
#include "engine/record/WavRefusal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace sonvarex {
namespace {

TEST(WavRefusalText, TellsTheReasonWithItsNumberInBothLanguages)
{
    struct Case {
        WavRefusal refusal;
        const char* english;
        const char* chinese;
    };
    // Only the problem is required, so a row names just the detail its sentence needs. An errno
    // comes last and needs value and chunk spelled out before it, as in the EACCES row.
    const auto refusal = [](WavProblem problem, std::int64_t value = 0, std::string chunk = {}, int error = 0) {
        WavRefusal r;
        r.problem = problem;
        r.value = value;
        r.chunk = std::move(chunk);
        r.errorNumber = error;
        return r;
    };
    // The format 0x11 must come out padded to four hex digits, 0x0011, while the sample rate
    // 2147483647, the largest signed 32-bit number, must print in full.
    const std::vector<Case> cases = {
        {refusal(WavProblem::notRiffWave), "not a WAV file (no RIFF/WAVE header)",
         "不是WAV文件（没有RIFF/WAVE文件头）"},
        {refusal(WavProblem::floatSamples), "not PCM: IEEE float samples", "不是PCM：IEEE浮点采样"},
        {refusal(WavProblem::muLaw), "not PCM: u-law", "不是PCM：μ律编码"},
        {refusal(WavProblem::bigEndian), "not PCM: big-endian (RIFX)", "不是PCM：大端字节序（RIFX）"},
        {refusal(WavProblem::otherEncoding, 0x11), "not PCM: format 0x0011", "不是PCM：格式 0x0011"},
        {refusal(WavProblem::sampleWidth, 12), "12-bit samples are not read (8, 16, 24 or 32 bits are)",
         "不支持12位采样（支持8、16、24、32位）"},
        {refusal(WavProblem::blockAlign, 4), "the block align 4 does not match the channels and the sample width",
         "块对齐 4 与声道数和采样位数不符"},
        {refusal(WavProblem::sampleRate, 2147483647), "the sample rate 2147483647 Hz is out of range (1 Hz to 384 kHz)",
         "采样率 2147483647 Hz 超出范围（1 Hz 至 384 kHz）"},
        {refusal(WavProblem::channelCount, 65), "65 channels are out of range (1 to 64)",
         "声道数 65 超出范围（1 至 64）"},
        {refusal(WavProblem::dataPastEnd), "the data chunk runs past the end of the file", "data块超出文件末尾"},
        {refusal(WavProblem::noFormat), "no fmt chunk before the data", "数据之前没有fmt块"},
        {refusal(WavProblem::noData), "no data chunk", "没有data块"},
        {refusal(WavProblem::emptyData), "the data chunk holds no frame", "data块中没有完整的采样帧"},
        {refusal(WavProblem::truncated), "the file is shorter than its header says", "文件比其文件头所述的短"},
        {refusal(WavProblem::damagedChunk, 0, "RMET"), "the \"RMET\" chunk is damaged", "\"RMET\"块已损坏"},
        {refusal(WavProblem::unreadable, 0, {}, EACCES), "the file cannot be read: no permission",
         "无法读取文件：没有权限"},
    };
    for (const Case& c : cases) {
        // All rows share the two checks below, so a failure needs the English sentence to tell
        // which row it came from.
        SCOPED_TRACE(c.english);
        EXPECT_EQ(wavRefusalText(AppLocalizations::english(), c.refusal), c.english);
        EXPECT_EQ(wavRefusalText(AppLocalizations::chinese(), c.refusal), c.chinese);
    }
}

} // namespace
} // namespace sonvarex
