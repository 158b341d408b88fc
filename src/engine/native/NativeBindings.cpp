#include "engine/native/NativeBindings.h"

#include <cstring>
#include <dlfcn.h>
#include <type_traits>
#include <utility>

#include "quorvix_plugin.h"

namespace sonvarex {

// Every callable has exactly the type of the entry it is bound to.
static_assert(std::is_same_v<decltype(ResamplerBinding::createResamplerContext), decltype(&CreateResamplerContext)>);
static_assert(std::is_same_v<decltype(ResamplerBinding::releaseResamplerContext), decltype(&ReleaseResamplerContext)>);
static_assert(std::is_same_v<decltype(ResamplerBinding::calculateResample), decltype(&CalculateResample)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::createFftContext), decltype(&CreateFFTContext)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::releaseFftContext), decltype(&ReleaseFFTContext)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::calculateFft), decltype(&CalculateFFT)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::createCpbContext), decltype(&CreateCPBContext)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::releaseCpbContext), decltype(&ReleaseCPBContext)>);
static_assert(std::is_same_v<decltype(SpectrumBinding::calculateCpb), decltype(&CalculateCPB)>);
static_assert(std::is_same_v<decltype(UffExportLibrary::createUffExportContext), decltype(&CreateUffExportContext)>);
static_assert(std::is_same_v<decltype(UffExportLibrary::releaseUffExportContext), decltype(&ReleaseUffExportContext)>);
static_assert(std::is_same_v<decltype(UffExportLibrary::uffExportSignalBegin), decltype(&UffExportSignalBegin)>);
static_assert(std::is_same_v<decltype(UffExportLibrary::uffExportSignalEnd), decltype(&UffExportSignalEnd)>);
static_assert(std::is_same_v<decltype(UffExportLibrary::uffExportSignalData), decltype(&UffExportSignalData)>);

namespace {

constexpr const char* defaultLibraryFileName = "libquorvix_plugin.so";

struct Bindings {
    std::string fileName = defaultLibraryFileName;
    ResamplerBinding resampler;
    SpectrumBinding spectrum;
    UffExportLibrary uffExport;
};

Bindings& bindings()
{
    static Bindings shared;
    return shared;
}

std::string loaderMessage()
{
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string("unknown reason");
}

// Opened again for every group that binds; the loader counts the openings and the library is never closed.
void* openLibrary(const std::string& fileName, const char* firstEntry)
{
    dlerror();
    void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw NativeLibraryError(fileName, firstEntry, loaderMessage());
    return handle;
}

template <class Function>
void lookUp(void* handle, const std::string& fileName, const char* entry, Function& out)
{
    dlerror();
    void* address = dlsym(handle, entry);
    if (address == nullptr)
        throw NativeLibraryError(fileName, entry, loaderMessage());
    static_assert(sizeof(out) == sizeof(address));
    std::memcpy(&out, &address, sizeof(out));
}

} // namespace

NativeLibraryError::NativeLibraryError(std::string library, std::string entry, const std::string& message)
    : std::runtime_error("Numerics library " + library + ", entry " + entry + ": " + message),
      library_(std::move(library)),
      entry_(std::move(entry))
{
}

const ResamplerBinding& bindResampler()
{
    Bindings& shared = bindings();
    if (!shared.resampler.bound) {
        const std::string& name = shared.fileName;
        void* handle = openLibrary(name, "CreateResamplerContext");
        ResamplerBinding group;
        lookUp(handle, name, "CreateResamplerContext", group.createResamplerContext);
        lookUp(handle, name, "ReleaseResamplerContext", group.releaseResamplerContext);
        lookUp(handle, name, "CalculateResample", group.calculateResample);
        group.bound = true;
        shared.resampler = group;
    }
    return shared.resampler;
}

const SpectrumBinding& bindSpectrum()
{
    Bindings& shared = bindings();
    if (!shared.spectrum.bound) {
        const std::string& name = shared.fileName;
        void* handle = openLibrary(name, "CreateFFTContext");
        SpectrumBinding group;
        lookUp(handle, name, "CreateFFTContext", group.createFftContext);
        lookUp(handle, name, "ReleaseFFTContext", group.releaseFftContext);
        lookUp(handle, name, "CalculateFFT", group.calculateFft);
        lookUp(handle, name, "CreateCPBContext", group.createCpbContext);
        lookUp(handle, name, "ReleaseCPBContext", group.releaseCpbContext);
        lookUp(handle, name, "CalculateCPB", group.calculateCpb);
        group.bound = true;
        shared.spectrum = group;
    }
    return shared.spectrum;
}

const UffExportLibrary& bindUffExport()
{
    Bindings& shared = bindings();
    if (!shared.uffExport.bound) {
        const std::string& name = shared.fileName;
        void* handle = openLibrary(name, "CreateUffExportContext");
        UffExportLibrary group;
        lookUp(handle, name, "CreateUffExportContext", group.createUffExportContext);
        lookUp(handle, name, "ReleaseUffExportContext", group.releaseUffExportContext);
        lookUp(handle, name, "UffExportSignalBegin", group.uffExportSignalBegin);
        lookUp(handle, name, "UffExportSignalEnd", group.uffExportSignalEnd);
        lookUp(handle, name, "UffExportSignalData", group.uffExportSignalData);
        group.bound = true;
        shared.uffExport = group;
    }
    return shared.uffExport;
}

const std::string& nativeLibraryFileName()
{
    return bindings().fileName;
}

void setNativeLibraryFileNameForTesting(std::string fileName)
{
    resetNativeBindingsForTesting();
    bindings().fileName = fileName.empty() ? std::string(defaultLibraryFileName) : std::move(fileName);
}

void resetNativeBindingsForTesting()
{
    Bindings& shared = bindings();
    shared.resampler = {};
    shared.spectrum = {};
    shared.uffExport = {};
}

} // namespace sonvarex
