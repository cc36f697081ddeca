#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

// Key presses sent into an X server through XTest, as a person at its keyboard would make them.
namespace testsupport {

// Presses the keys (X keysyms) in order and releases them in reverse; answers whether every key exists.
bool pressKeys(const QString &displayName, std::initializer_list<uint32_t> keysyms);

} // namespace testsupport
