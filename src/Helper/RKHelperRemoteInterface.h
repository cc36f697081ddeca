#pragma once

#include <memory>

class CaptureAppDelegate;

namespace platform {
class IpcExportedObject;
}

// What the helper serves over the link: each operation the main application calls, with the number of
// arguments it takes, on the helper it stands for.
class RKHelperRemoteInterface {
public:
    static std::shared_ptr<platform::IpcExportedObject> exportedObjectFor(CaptureAppDelegate &helper);
};
