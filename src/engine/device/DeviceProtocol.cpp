/*
 * Packs a sample request into the channel's map and unpacks it again on the backend's side.
 * Reading checks in stages, presence and type first, then the format, then the ranges, and the
 * first failure sets the reason and ends it.
 */
#include "engine/device/DeviceProtocol.h"

#include "engine/device/DeviceInfo.h"
#include "model/SampleRates.h"

namespace sonvarex {

ChannelValue startSampleArguments(const SampleRequest& request)
{
    return ChannelValue(ChannelValue::Map{
        {"format", std::int64_t{enumIndex(request.spec.format)}},
        {"frequency", std::int64_t{request.spec.rate}},
        {"chs", std::int64_t{request.chs}},
        {"id", request.id},
    });
}

std::optional<SampleRequest> readSampleRequest(const ChannelValue& arguments, std::string& reason)
{
    const auto* format = arguments.find("format");
    const auto* frequency = arguments.find("frequency");
    const auto* chs = arguments.find("chs");
    const auto* id = arguments.find("id");
    // The null tests come first, so the type tests and the reads below work only on values that
    // exist.
    if (!format || !frequency || !chs || !id || !format->isInt() || !frequency->isInt() || !chs->isInt() ||
        !id->isText()) {
        reason = "startSample without a format, frequency, chs and id";
        return std::nullopt;
    }
    const auto sampleFormat = enumFromIndex<SampleFormat>(format->asInt());
    if (!sampleFormat) {
        reason = "startSample: no sample format " + std::to_string(format->asInt());
        return std::nullopt;
    }
    // Compared before the casts to int below, so an oversized number is refused and not cut short.
    // A chs of 1024 passes; 0 and 1025 do not.
    if (frequency->asInt() <= 0 || frequency->asInt() > maxRecordSampleRate || chs->asInt() <= 0 ||
        chs->asInt() > maxDescribedInputs) {
        reason = "startSample: no rate " + std::to_string(frequency->asInt()) + " Hz with " +
                 std::to_string(chs->asInt()) + " channels";
        return std::nullopt;
    }
    return SampleRequest{id->asText(), SampleSpec{*sampleFormat, static_cast<int>(frequency->asInt())},
                         static_cast<int>(chs->asInt())};
}

} // namespace sonvarex
