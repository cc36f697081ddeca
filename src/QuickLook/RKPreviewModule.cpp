#include "QuickLook/RKPreviewModule.h"

#include <dlfcn.h>

const RKPreviewModule::Entries *RKPreviewModule::load(QString *reason)
{
    // dlopen is called from the program itself, so the program's own run path is searched.
    void *module = ::dlopen(kFileName, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, kEntryPoint));
    const Entries *entries = entry ? entry() : nullptr;
    if (!entries || !entries->previewer || !entries->thumbnailer) {
        *reason = QStringLiteral("%1 has no %2").arg(QLatin1String(kFileName), QLatin1String(kEntryPoint));
        ::dlclose(module);
        return nullptr;
    }
    return entries;
}
