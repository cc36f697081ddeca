#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include "Platform/IPC/IpcSharedMemory.h"

namespace platform {

// Property-list values on the wire, as CBOR: an invalid QVariant (nil), bool, integers, float (kept as a
// 32-bit float), double, QString, QByteArray, lists and string-keyed maps. Large data is never copied in
// user space: it goes out as a piece of its own and comes in sharing the frame's buffer. Shared memory
// (an IpcSharedMemory) goes as its descriptor beside the frame, the frame naming it by its place among
// the frame's descriptors.
namespace ipcvalue {

// Data at least this long travels as a piece of its own and is decoded without a copy.
inline constexpr qsizetype kSharedDataMinimum = 64 * 1024;

// Appends the CBOR form of the value to out. False (out unchanged) for a type the link does not carry.
bool encode(const QVariant &value, QByteArray &out, QString *error = nullptr);

// The CBOR form in pieces to be written one after the other: encoded bytes, and large data as the
// caller's own (implicitly shared) byte arrays. pieces must end in an encoded piece (an empty one will
// do); it is appended to. False (pieces unchanged) for a type the link does not carry.
// Shared memory in the value is appended to shared, to go with the frame; without shared it is refused.
bool encodePieces(const QVariant &value, QList<QByteArray> &pieces, QString *error = nullptr,
                  IpcSharedMemories *shared = nullptr);

// Reads exactly one value that must fill the whole of data. False for anything else: broken CBOR, trailing
// bytes, a map key that is not a string, nesting deeper than the link allows or a type it does not carry.
// Large data in the value shares data's buffer (which it keeps alive) instead of being copied out of it,
// when data is handed over (moved in) and so held nowhere else; otherwise it is copied.
// Shared memory named in the value is taken from shared, the memory that came with the frame.
bool decode(QByteArray data, QVariant &value, QString *error = nullptr, const IpcSharedMemories &shared = {});

} // namespace ipcvalue
} // namespace platform
