// Written once beside the enumeration in FeatureFlags.h and kept by hand: a new member needs its case here.
// PublicTypesTests checks some of the texts.
#include "Graphics.Shader/Translation/FeatureFlags.h"

#include "Common/StringFormat.h"

namespace Shader::Translation {

std::string ToString(FeatureFlags value) {
    switch (value) {
    case FeatureFlags::None:
        return "None";
    case FeatureFlags::FragCoordXY:
        return "FragCoordXY";
    case FeatureFlags::Bindless:
        return "Bindless";
    case FeatureFlags::InstanceId:
        return "InstanceId";
    case FeatureFlags::DrawParameters:
        return "DrawParameters";
    case FeatureFlags::RtLayer:
        return "RtLayer";
    case FeatureFlags::Shuffle:
        return "Shuffle";
    case FeatureFlags::ViewportIndex:
        return "ViewportIndex";
    case FeatureFlags::ViewportMask:
        return "ViewportMask";
    case FeatureFlags::FixedFuncAttr:
        return "FixedFuncAttr";
    case FeatureFlags::LocalMemory:
        return "LocalMemory";
    case FeatureFlags::SharedMemory:
        return "SharedMemory";
    case FeatureFlags::Store:
        return "Store";
    case FeatureFlags::VtgAsCompute:
        return "VtgAsCompute";
    }
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::Translation
