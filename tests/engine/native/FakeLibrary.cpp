/*
 * Hands the tests the call log kept inside the fake library and points the bindings at that
 * library for the length of a test.
 */
#include "engine/native/FakeLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

#include "engine/native/NativeBindings.h"

namespace sonvarex::testing {

FakeQuorvixLog& fakeLibraryLog()
{
    void* handle = dlopen(fakeLibraryFileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw std::runtime_error(std::string("cannot open the fake library: ") + dlerror());
    void* address = dlsym(handle, "FakeQuorvixLogOf");
    if (address == nullptr)
        throw std::runtime_error("the fake library has no log");
    FakeQuorvixLog* (*logOf)() = nullptr;
    // The bytes are copied because C++ does not promise a cast from an object pointer to a
    // function pointer.
    std::memcpy(&logOf, &address, sizeof(logOf));
    return *logOf();
}

void FakeLibraryTest::SetUp()
{
    setNativeLibraryFileNameForTesting(fakeLibraryFileName);
    log = FakeQuorvixLog{};
}

void FakeLibraryTest::TearDown()
{
    setNativeLibraryFileNameForTesting({});
}

} // namespace sonvarex::testing
