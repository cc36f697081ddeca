#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

#include <memory>

namespace platform {

// Bytes in a sealed memory file that cross the link as the file's descriptor, not through the socket: the
// receiver maps the very pages the sender filled. Once made the bytes cannot change or shrink (the file is
// sealed), so the receiver may read them while the sender still holds them. Read-only, any thread.
class IpcSharedMemory {
public:
    // A sealed memory file holding a copy of the bytes; null when the system makes none.
    static std::shared_ptr<const IpcSharedMemory> withBytes(const char *data, qsizetype size);
    // Takes over a descriptor that came over the link: accepted only when it is a memory file sealed
    // against writing and shrinking, of at most the size the link allows, and mapped read-only; null
    // (the descriptor closed) otherwise.
    static std::shared_ptr<const IpcSharedMemory> adopt(int descriptor);
    ~IpcSharedMemory();
    IpcSharedMemory(const IpcSharedMemory &) = delete;
    IpcSharedMemory &operator=(const IpcSharedMemory &) = delete;

    const char *data() const { return mData; }
    qsizetype size() const { return mSize; }
    int descriptor() const { return mDescriptor; }

    static constexpr qsizetype kMostBytes = qsizetype(1) << 30;

private:
    IpcSharedMemory(int descriptor, const char *data, qsizetype size)
        : mDescriptor(descriptor), mData(data), mSize(size)
    {
    }

    int mDescriptor = -1;
    const char *mData = nullptr;
    qsizetype mSize = 0;
};

using IpcSharedMemories = QList<std::shared_ptr<const IpcSharedMemory>>;

} // namespace platform

Q_DECLARE_METATYPE(std::shared_ptr<const platform::IpcSharedMemory>)
