#include "engine/native/UffExportContext.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace sonvarex {

namespace {

constexpr std::size_t minimumCapacity = 16384;

} // namespace

UffExportContext::~UffExportContext()
{
    close();
}

UffExportContext::UffExportContext(UffExportContext&& other) noexcept
    : context(std::exchange(other.context, nullptr)),
      entries(other.entries),
      buffer(std::move(other.buffer)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

UffExportContext& UffExportContext::operator=(UffExportContext&& other) noexcept
{
    if (this != &other) {
        close();
        context = std::exchange(other.context, nullptr);
        entries = other.entries;
        buffer = std::move(other.buffer);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool UffExportContext::open(const std::filesystem::path& path)
{
    close();
    entries = bindUffExport();
    const std::u8string utf8 = path.u8string();
    const std::string pathText(utf8.begin(), utf8.end());
    context = entries.createUffExportContext(pathText.c_str(), true);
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
    return entries.uffExportSignalBegin(context, rate, frameCount, unitText.c_str(), nameText.c_str(),
                                        emptyText.c_str(), start.year, start.month, start.day, start.hour,
                                        start.minute, start.second);
}

int UffExportContext::writeData(std::span<const double> samples)
{
    if (context == nullptr || samples.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    if (buffer == nullptr || capacity_ < samples.size()) {
        buffer.reset();
        capacity_ = 0;
        const std::size_t size = std::max(minimumCapacity, samples.size());
        buffer = std::make_unique<float[]>(size);
        capacity_ = size;
    }
    std::transform(samples.begin(), samples.end(), buffer.get(),
                   [](double sample) { return static_cast<float>(sample); });
    return entries.uffExportSignalData(context, buffer.get(), static_cast<std::int32_t>(samples.size()));
}

bool UffExportContext::end()
{
    if (context == nullptr)
        return false;
    return entries.uffExportSignalEnd(context);
}

void UffExportContext::close()
{
    if (context != nullptr)
        entries.releaseUffExportContext(std::exchange(context, nullptr));
    buffer.reset();
    capacity_ = 0;
}

} // namespace sonvarex
