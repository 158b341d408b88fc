#include "engine/native/UffExportContext.h"

#include <algorithm>
#include <limits>
#include <string>

namespace sonvarex {

namespace {

constexpr std::size_t minimumCapacity = 16384;

} // namespace

bool UffExportContext::open(const std::filesystem::path& path)
{
    close();
    entries = bindUffExport();
    const std::u8string utf8 = path.u8string();
    const std::string pathText(utf8.begin(), utf8.end());
    context = NativeContext<void>(entries.createUffExportContext(pathText.c_str(), true),
                                  entries.releaseUffExportContext);
    return context != nullptr;
}

bool UffExportContext::begin(std::string_view name, std::string_view unit, std::uint64_t frameCount,
                             const LocalDateTime& start, double rate)
{
    if (context == nullptr)
        return false;
    const std::string unitText(unit);
    const std::string nameText(name);
    const std::string emptyText;
    return entries.uffExportSignalBegin(context.get(), rate, frameCount, unitText.c_str(), nameText.c_str(),
                                        emptyText.c_str(), start.year, start.month, start.day, start.hour,
                                        start.minute, start.second);
}

int UffExportContext::writeData(std::span<const double> samples)
{
    if (context == nullptr || samples.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    if (buffer.empty() || buffer.size() < samples.size()) {
        std::vector<float>().swap(buffer);
        buffer.resize(std::max(minimumCapacity, samples.size()));
    }
    std::transform(samples.begin(), samples.end(), buffer.begin(),
                   [](double sample) { return static_cast<float>(sample); });
    return entries.uffExportSignalData(context.get(), buffer.data(), static_cast<std::int32_t>(samples.size()));
}

bool UffExportContext::end()
{
    if (context == nullptr)
        return false;
    return entries.uffExportSignalEnd(context.get());
}

void UffExportContext::close()
{
    context.reset();
    std::vector<float>().swap(buffer);
}

} // namespace sonvarex
