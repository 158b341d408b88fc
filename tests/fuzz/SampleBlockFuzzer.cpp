// A "digital_data" message as the platform sends it, through the device plugin's block handler, decoded into
// the samples of each input as the live analysis decodes them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/analysis/LiveAnalysis.h"
#include "engine/analysis/SampleDecoder.h"
#include "engine/device/MethodChannelDevicePlugin.h"
#include "model/SampleRates.h"

namespace sonvarex {
namespace {

// Plays the platform's side of both channels in one object. It agrees to startSample, answers
// other methods with an empty value and keeps the message handler, so that the target can hand
// messages to the plugin by a direct call.
class Platform : public MethodChannel, public MessageChannel {
public:
    ChannelValue invokeMethod(const std::string& method, const ChannelValue&) override
    {
        return method == "startSample" ? ChannelValue(true) : ChannelValue();
    }
    void setMethodCallHandler(MethodChannel::Handler) override {}
    void setMessageHandler(MessageChannel::Handler handler) override { messages = std::move(handler); }

    MessageChannel::Handler messages;
};

const char* const unitNames[] = {"V", "mV", "m/s^2", "g", "mm/s", "Pa", "dB", "N", "furlong"};

std::string unitName(FuzzedDataProvider& in)
{
    return in.PickValueInArray(unitNames);
}

ChannelValue anyValue(FuzzedDataProvider& in, int depth);

// Mostly what a block holds: short lists of integers, within 32 bits or not.
ChannelValue dataValue(FuzzedDataProvider& in)
{
    // The length is an upper bound, since the loops below stop when the input runs out instead of
    // padding with zeros. With 10 bytes left and a length of 512, the first case makes three
    // samples, the last from two bytes.
    const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 512);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        std::vector<std::int32_t> samples;
        for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i)
            samples.push_back(in.ConsumeIntegral<std::int32_t>());
        return ChannelValue(std::move(samples));
    }
    case 1: {
        ChannelValue::List list;
        // Each element chooses its own width, so one list can mix values that fit 32 bits with
        // some that do not. A single one outside makes wellFormedData turn down the whole list.
        for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i)
            list.emplace_back(in.ConsumeBool() ? std::int64_t{in.ConsumeIntegral<std::int32_t>()}
                                               : in.ConsumeIntegral<std::int64_t>());
        return ChannelValue(std::move(list));
    }
    default:
        return anyValue(in, 2);
    }
}

ChannelValue countValue(FuzzedDataProvider& in)
{
    // Half of the draws stay near real channel counts, with zero, negative numbers and a few too
    // many among them. The rest are any 64-bit integer or a value that may not be an integer at
    // all.
    if (in.ConsumeBool())
        return ChannelValue(std::int64_t{in.ConsumeIntegralInRange(-2, 9)});
    return in.ConsumeBool() ? ChannelValue(in.ConsumeIntegral<std::int64_t>()) : anyValue(in, 1);
}

ChannelValue anyValue(FuzzedDataProvider& in, int depth)
{
    // Lists and maps can be drawn only while depth is above 0, and each level passes on one less,
    // which ends the recursion. From depth 2, a value holds at most 4 values with 4 more in each.
    switch (in.ConsumeIntegralInRange(0, depth > 0 ? 7 : 5)) {
    case 0:
        return ChannelValue();
    case 1:
        return ChannelValue(in.ConsumeBool());
    case 2:
        return ChannelValue(in.ConsumeIntegral<std::int64_t>());
    case 3:
        return ChannelValue(in.ConsumeFloatingPoint<double>());
    case 4:
        return ChannelValue(in.ConsumeRandomLengthString(16));
    case 5:
        return ChannelValue(std::vector<std::int32_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8), 1));
    case 6: {
        ChannelValue::List list;
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
            list.push_back(anyValue(in, depth - 1));
        return ChannelValue(std::move(list));
    }
    default: {
        ChannelValue::Map map;
        for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
            map.emplace(in.ConsumeRandomLengthString(12), anyValue(in, depth - 1));
        return ChannelValue(std::move(map));
    }
    }
}

ChannelValue message(FuzzedDataProvider& in)
{
    // One draw in 16 replaces the map with an arbitrary value. An exhausted provider returns the
    // lowest number of a range, so with no bytes left this branch is taken and the message is an
    // empty value.
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        return anyValue(in, 2);
    ChannelValue::Map map;
    // Each expected key is missing for one draw in eight, so that incomplete maps reach the
    // handler too.
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        map.emplace("chs", countValue(in));
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        map.emplace("countPerCh", countValue(in));
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        map.emplace(in.ConsumeRandomLengthString(12), anyValue(in, 1));
    if (in.ConsumeIntegralInRange(0, 7) != 0)
        map.emplace("data", dataValue(in));
    return ChannelValue(std::move(map));
}

// The samples of a well-formed message, as 32-bit integers.
std::optional<std::vector<std::int32_t>> wellFormedData(const ChannelValue& message)
{
    const ChannelValue* data = message.find("data");
    const ChannelValue* chs = message.find("chs");
    const ChannelValue* countPerCh = message.find("countPerCh");
    // Only presence and type matter here. Negative counts, or counts larger than the data, still
    // make a well-formed message; whether the block holds the samples is left to checkDecoding.
    if (!data || !chs || !countPerCh || !chs->isInt() || !countPerCh->isInt())
        return std::nullopt;
    if (data->isInt32List())
        return data->asInt32List();
    if (!data->isList())
        return std::nullopt;
    std::vector<std::int32_t> samples;
    for (const ChannelValue& value : data->asList()) {
        // One element that is no integer or lies outside 32 bits, such as 2147483648, spoils the
        // whole message; nothing is clipped or skipped.
        if (!value.isInt() || value.asInt() < std::numeric_limits<std::int32_t>::min()
            || value.asInt() > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        samples.push_back(static_cast<std::int32_t>(value.asInt()));
    }
    return samples;
}

// The decoder points at the sensitivity and the converter stored beside it, so a filled object
// must not be copied or moved. That is why it is handed around in a unique_ptr.
struct Decoding {
    SampleDecoder decoder;
    InputSensitivity sensitivity;
    std::optional<UnitConverter> toTransducer;
    std::optional<UnitConverter> shown;
};

std::unique_ptr<Decoding> decoding(FuzzedDataProvider& in)
{
    auto d = std::make_unique<Decoding>();
    // The range has to stay within the values of SampleFormat, because the optional is
    // dereferenced without a check.
    d->decoder.format = *enumFromIndex<SampleFormat>(in.ConsumeIntegralInRange(0, 3));
    d->decoder.gainCorrection = in.ConsumeBool();
    d->decoder.rate = in.ConsumeBool() ? in.PickValueInArray(supportedSampleRates) : in.ConsumeIntegral<int>();
    auto& digital = d->sensitivity.vudorarov;
    // Half of the draws are positive and bounded; the others can be any 64-bit count, zero and
    // negative ones included.
    digital.count = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(1, 8388607)
                                     : in.ConsumeIntegral<std::int64_t>();
    digital.value = in.ConsumeBool() ? 1.0 : in.ConsumeFloatingPoint<double>();
    digital.unit = unitName(in);
    if (in.ConsumeBool()) {
        auto transducer = std::make_shared<Transducer>();
        transducer->sensitivity = in.ConsumeFloatingPoint<double>();
        transducer->input = unitName(in);
        transducer->measure = unitName(in);
        d->sensitivity.transducer = TransducerLink{1.0, "V", "V", std::move(transducer)};
    }
    // The converter is derived from the sensitivity, so this has to follow the filling in of the
    // digital part and the transducer.
    d->toTransducer = LiveAnalysis::linkTransducerConverter(d->sensitivity);
    if (in.ConsumeBool())
        d->shown = findUnitConverter(unitName(in), unitName(in));
    d->decoder.sensitivity = &d->sensitivity;
    // Without a converter the decoder gets a null pointer, not the address of an empty optional.
    d->decoder.transducerConverter = d->toTransducer ? &*d->toTransducer : nullptr;
    return d;
}

bool holdsInput(const RawSampleBlock& block, std::int64_t input)
{
    const auto size = static_cast<std::int64_t>(block.data.size());
    // Dividing the size avoids the overflow that chs * countPerCh could run into with 64-bit
    // counts, and the test for chs above 0 has to come first to protect the division. With 10
    // samples and 3 channels, 10 / 3 is 3: a countPerCh of 3 fits with one sample left over, while
    // 4 would need 12.
    return block.chs > 0 && block.countPerCh >= 0 && input >= 0 && input < block.chs
           && block.countPerCh <= size / block.chs;
}

void checkDecoding(const Decoding& d, const RawSampleBlock& block, std::int64_t input)
{
    const UnitConverter* shown = d.shown ? &*d.shown : nullptr;
    if (!holdsInput(block, input)) {
        bool refused = false;
        // Only invalid_argument counts as a refusal. Another standard exception passes through to
        // fuzz::run, which reports it as a failure.
        try {
            decodeSamples(d.decoder, block.data, block.chs, block.countPerCh, input, shown);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        fuzz::check(refused, "a block that does not hold the input was decoded",
                    "chs " + std::to_string(block.chs) + " countPerCh " + std::to_string(block.countPerCh) + " input "
                        + std::to_string(input) + " size " + std::to_string(block.data.size()));
        return;
    }
    // With an arbitrary sensitivity and converter only the number of values can be foretold; the
    // values themselves are compared in the plain decoding below.
    const auto samples = decodeSamples(d.decoder, block.data, block.chs, block.countPerCh, input, shown);
    fuzz::check(samples.size() == static_cast<std::size_t>(block.countPerCh), "not one value per frame");

    // One count per unit and nothing else: the input's own samples, every chs-th from its index.
    SampleDecoder plain;
    plain.format = SampleFormat::PCM24;
    const InputSensitivity unit;
    plain.sensitivity = &unit;
    const auto raw = decodeSamples(plain, block.data, block.chs, block.countPerCh, input);
    // With 2 channels and input 1, value 3 has to equal data[1 + 3 * 2], which is data[7]. The
    // index stays inside the data because holdsInput has passed.
    for (std::size_t k = 0; k < raw.size(); ++k)
        fuzz::check(raw[k] == static_cast<double>(block.data[static_cast<std::size_t>(input) + k * static_cast<std::size_t>(block.chs)]),
                    "a decoded sample is not its input's", std::to_string(k));
}

} // namespace
} // namespace sonvarex

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace sonvarex;
    return fuzz::run([&] {
        FuzzedDataProvider in(data, size);
        // The decoder's settings are drawn before the message, so the lists in the message can use
        // up the remaining bytes.
        const auto d = decoding(in);
        const ChannelValue sent = message(in);

        auto platform = std::make_shared<Platform>();
        MethodChannelDevicePlugin plugin(platform, platform);
        std::vector<RawSampleBlock> blocks;
        DeviceInfo device;
        fuzz::check(plugin.startSample(device, SampleSpec{}, [&](RawSampleBlock block) { blocks.push_back(std::move(block)); }),
                    "sampling did not start");
        // The first two maps after a start are dropped.
        const ChannelValue settling(ChannelValue::Map{});
        // The handler is called directly, so the outcome can be checked right after the third
        // call, the first one that may deliver a block.
        platform->messages(settling);
        platform->messages(settling);
        platform->messages(sent);

        // The expectation is worked out from the message alone, apart from the plugin, and then
        // compared with what the plugin delivered.
        const auto expected = wellFormedData(sent);
        fuzz::check(blocks.size() == (expected ? 1u : 0u), "a message was passed on otherwise than it was formed");
        if (!expected)
            return;
        const RawSampleBlock& block = blocks.front();
        fuzz::check(block.data == *expected && block.chs == sent.find("chs")->asInt()
                        && block.countPerCh == sent.find("countPerCh")->asInt(),
                    "the block is not the message's");

        // The cap of 8 bounds the work, as chs may be any 64-bit number. A chs of zero or less
        // skips the loop.
        for (std::int64_t input = 0; input < std::min<std::int64_t>(block.chs, 8); ++input)
            checkDecoding(*d, block, input);
        checkDecoding(*d, block, -1);
        // The last input and the one just past it are tried even beyond the cap: with chs 9 the
        // loop covers 0 to 7, and these calls add 8 and 9. Input 9 must be refused whatever the
        // data holds.
        if (block.chs > 0) {
            checkDecoding(*d, block, block.chs - 1);
            checkDecoding(*d, block, block.chs);
        }
    });
}
