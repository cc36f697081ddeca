#include "QuickLook/RKPreviewModule.h"

#include <dlfcn.h>

RKPreviewCommandLine::DocumentPreviewer RKPreviewModule::documentPreviewer(QString *reason)
{
    // dlopen is called from the program itself, so the program's own run path is searched.
    void *module = ::dlopen(kFileName, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        *reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, kEntryPoint));
    RKPreviewCommandLine::DocumentPreviewer previewer = entry ? entry() : nullptr;
    if (!previewer) {
        *reason = QStringLiteral("%1 has no %2").arg(QLatin1String(kFileName), QLatin1String(kEntryPoint));
        ::dlclose(module);
    }
    return previewer;
}
