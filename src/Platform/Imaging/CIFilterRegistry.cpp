#include "Platform/Imaging/CIFilterRegistry.h"

#include "Platform/Imaging/CIAffineTransformFilter.h"
#include "Platform/Imaging/CIBlendWithMaskFilter.h"
#include "Platform/Imaging/CICropFilter.h"
#include "Platform/Imaging/CIKernelFilter.h"
#include "Platform/Imaging/CIPixellateFilter.h"
#include "Platform/Imaging/CISourceOverCompositingFilter.h"

#include <QHash>

namespace platform {

namespace {

template <typename Filter> CIFilterRegistration registration()
{
    return {&Filter::filterDescription(), [] { return std::shared_ptr<CIFilter>(new Filter); }};
}

} // namespace

const QList<CIFilterRegistration> &ciFilterRegistrations()
{
    static const QList<CIFilterRegistration> table = [] {
        QList<CIFilterRegistration> entries{
            registration<CIAffineTransformFilter>(),
            registration<CIBlendWithMaskFilter>(),
            registration<CICropFilter>(),
            registration<CIPixellateFilter>(),
            registration<CISourceOverCompositingFilter>(),
        };
        for (const auto *family :
             {&ciColorFilterEntries(), &ciScreenFilterEntries(), &ciWarpFilterEntries(),
              &ciCellFilterEntries(), &ciConvolutionFilterEntries(), &ciRecipeFilterEntries()})
            for (const CIKernelFilterEntry &entry : *family)
                entries.append(
                    {&entry.description, [&entry] { return std::make_shared<CIKernelFilter>(entry); }});
        return entries;
    }();
    return table;
}

const CIFilterRegistration *ciFilterRegistration(const QString &name)
{
    static const QHash<QString, const CIFilterRegistration *> byName = [] {
        QHash<QString, const CIFilterRegistration *> map;
        for (const CIFilterRegistration &entry : ciFilterRegistrations())
            map.insert(entry.description->name, &entry);
        return map;
    }();
    return byName.value(name, nullptr);
}

} // namespace platform
