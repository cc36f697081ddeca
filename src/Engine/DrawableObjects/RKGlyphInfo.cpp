#include "Engine/DrawableObjects/RKGlyphInfo.h"

std::shared_ptr<RKGlyphInfo> RKGlyphInfo::glyphInfo()
{
    return std::make_shared<RKGlyphInfo>();
}

std::shared_ptr<RKGlyphInfo> RKGlyphInfo::glyphInfoFromGlyphInfo(const std::shared_ptr<RKGlyphInfo> &info)
{
    return info ? std::make_shared<RKGlyphInfo>(*info) : glyphInfo();
}
