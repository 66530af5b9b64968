// Any bytes in the registry stand-in file give a value or the default.
#include "FuzzSupport.h"

#include "Platform/System/SystemRegistry.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSupport::initialiseJuce();
    static const auto file = [] {
        const auto registry = FuzzSupport::getScratchFolder().getChildFile ("Registry.xml");
        setenv ("ZELK_REGISTRY_FILE", registry.getFullPathName().toRawUTF8(), 1);
        return registry;
    }();

    file.replaceWithData (data, size);
    SystemRegistry::getValue ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\VStNativeType", "64", SystemRegistry::View::bits32);
    return 0;
}
