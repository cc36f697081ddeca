/*
 * Creates and adopts sealed memory files that carry large data between processes by descriptor.
 * The sending side copies the bytes in, seals the file and then maps it read-only; the receiving
 * side checks seals, type and size before it maps. Both end in the same object, which owns
 * descriptor and mapping and releases them together. Null reports failure in either case.
 */
#include "Platform/IPC/IpcSharedMemory.h"

#include "Platform/IPC/IpcLogging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The last of these seals the set itself, so no seal can be added afterwards.
constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

// The bytes read-only, or null for none (an empty file has no mapping).
const char *mapped(int descriptor, qsizetype size)
{
    if (size == 0)
        return nullptr;
    void *address = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, descriptor, 0);
    return address == MAP_FAILED ? nullptr : static_cast<const char *>(address);
}

} // namespace

std::shared_ptr<const IpcSharedMemory> IpcSharedMemory::withBytes(const char *data, qsizetype size)
{
    if (size < 0 || size > kMostBytes)
        return nullptr;
    const int descriptor = ::memfd_create("ravik-link", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0) {
        qCWarning(lcIpc) << "no memory file for the link:" << std::strerror(errno);
        return nullptr;
    }
    bool written = ::ftruncate(descriptor, off_t(size)) == 0;
    // A write may take fewer bytes than asked, so the loop goes on from the count done so far. A
    // write of 0 bytes counts as failure, or the loop would never end.
    for (qsizetype done = 0; written && done < size;) {
        const ssize_t wrote = ::pwrite(descriptor, data + done, size_t(size - done), off_t(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        done += written ? qsizetype(wrote) : 0;
    }
    // Sealing comes after the last write, because a file sealed against writing takes no more
    // bytes.
    const char *bytes =
        written && ::fcntl(descriptor, F_ADD_SEALS, kSeals) == 0 ? mapped(descriptor, size) : nullptr;
    if (!written || (size > 0 && !bytes)) {
        qCWarning(lcIpc) << "the memory file for the link could not be filled:" << std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<const IpcSharedMemory>(new IpcSharedMemory(descriptor, bytes, size));
}

std::shared_ptr<const IpcSharedMemory> IpcSharedMemory::adopt(int descriptor)
{
    // Sealed, or the sender could shrink it under the mapping, and reading it would kill this process.
    const int seals = ::fcntl(descriptor, F_GET_SEALS);
    struct stat info {};
    // Both bits must be present, hence the comparison with the full mask: shrink alone is refused.
    // Growth need not be sealed, since only the size measured here is mapped. The descriptor is
    // used up either way, kept by the object or closed.
    if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_WRITE)) != (F_SEAL_SHRINK | F_SEAL_WRITE) ||
        ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        info.st_size > kMostBytes) {
        qCWarning(lcIpc) << "refusing a descriptor from the link that is no sealed memory file";
        ::close(descriptor);
        return nullptr;
    }
    const qsizetype size = qsizetype(info.st_size);
    const char *bytes = mapped(descriptor, size);
    if (size > 0 && !bytes) {
        ::close(descriptor);
        return nullptr;
    }
    return std::shared_ptr<const IpcSharedMemory>(new IpcSharedMemory(descriptor, bytes, size));
}

IpcSharedMemory::~IpcSharedMemory()
{
    // An empty file has no mapping to undo but still has a descriptor to close.
    if (mData)
        ::munmap(const_cast<char *>(mData), size_t(mSize));
    ::close(mDescriptor);
}

} // namespace platform
