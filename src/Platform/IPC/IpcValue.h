#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace platform {

// Property-list values on the wire, as CBOR: an invalid QVariant (nil), bool, integers, float (kept as a
// 32-bit float), double, QString, QByteArray, lists and string-keyed maps. Written and read straight
// from the stream so that large data is copied once each way.
namespace ipcvalue {

// Appends the CBOR form of the value to out. False (out unchanged) for a type the link does not carry.
bool encode(const QVariant &value, QByteArray &out, QString *error = nullptr);

// Reads exactly one value that must fill the whole of data. False for anything else: broken CBOR, trailing
// bytes, a map key that is not a string, nesting deeper than the link allows or a type it does not carry.
bool decode(const QByteArray &data, QVariant &value, QString *error = nullptr);

} // namespace ipcvalue
} // namespace platform
