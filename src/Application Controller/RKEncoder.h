#pragma once

#include <QString>
#include <utility>

// Scrambles a short text into digits and capital letters with a pass phrase the reading service shares.
class RKEncoder {
public:
    static QString encodeString(const QString &text);
};

// The pass-phrase character at the index, taken modulo the phrase's length, and that reduced index.
std::pair<char, int> passCharForIndex(int index);
