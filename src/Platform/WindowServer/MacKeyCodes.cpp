#include "Platform/WindowServer/MacKeyCodes.h"

#include <array>
#include <utility>

namespace platform::mackeycodes {

namespace {

// Mac virtual key code → X keysym (letters as lower case, keypad keys as keypad keysyms).
constexpr std::pair<int, uint32_t> kTable[] = {
    {0, 'a'},      {1, 's'},      {2, 'd'},      {3, 'f'},      {4, 'h'},      {5, 'g'},      {6, 'z'},
    {7, 'x'},      {8, 'c'},      {9, 'v'},      {10, 0xa7},    {11, 'b'},     {12, 'q'},     {13, 'w'},
    {14, 'e'},     {15, 'r'},     {16, 'y'},     {17, 't'},     {18, '1'},     {19, '2'},     {20, '3'},
    {21, '4'},     {22, '6'},     {23, '5'},     {24, '='},     {25, '9'},     {26, '7'},     {27, '-'},
    {28, '8'},     {29, '0'},     {30, ']'},     {31, 'o'},     {32, 'u'},     {33, '['},     {34, 'i'},
    {35, 'p'},     {36, 0xff0d},  {37, 'l'},     {38, 'j'},     {39, '\''},    {40, 'k'},     {41, ';'},
    {42, '\\'},    {43, ','},     {44, '/'},     {45, 'n'},     {46, 'm'},     {47, '.'},     {48, 0xff09},
    {49, ' '},     {50, '`'},     {51, 0xff08},  {53, 0xff1b},  {65, 0xffae},  {67, 0xffaa},  {69, 0xffab},
    {71, 0xff0b},  {75, 0xffaf},  {76, 0xff8d},  {78, 0xffad},  {81, 0xffbd},  {82, 0xffb0},  {83, 0xffb1},
    {84, 0xffb2},  {85, 0xffb3},  {86, 0xffb4},  {87, 0xffb5},  {88, 0xffb6},  {89, 0xffb7},  {91, 0xffb8},
    {92, 0xffb9},  {96, 0xffc2},  {97, 0xffc3},  {98, 0xffc4},  {99, 0xffc0},  {100, 0xffc5}, {101, 0xffc6},
    {103, 0xffc8}, {105, 0xffca}, {107, 0xffcb}, {109, 0xffc7}, {111, 0xffc9}, {113, 0xffcc}, {114, 0xff63},
    {115, 0xff50}, {116, 0xff55}, {117, 0xffff}, {118, 0xffc1}, {119, 0xff57}, {120, 0xffbf}, {121, 0xff56},
    {122, 0xffbe}, {123, 0xff51}, {124, 0xff53}, {125, 0xff54}, {126, 0xff52}, {106, 0xffcd}, {64, 0xffce},
    {79, 0xffcf},  {80, 0xffd0},  {90, 0xffd1},
};

} // namespace

uint32_t keysymForKeyCode(int macKeyCode)
{
    for (const auto &[code, keysym] : kTable) {
        if (code == macKeyCode)
            return keysym;
    }
    return 0;
}

int keyCodeForKeysym(uint32_t keysym)
{
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    for (const auto &[code, sym] : kTable) {
        if (sym == keysym)
            return code;
    }
    return -1;
}

char16_t characterForKeysym(uint32_t keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return char16_t(keysym);
    if (keysym >= 0xffbe && keysym <= 0xffe0)
        return char16_t(0xF704 + (keysym - 0xffbe));
    switch (keysym) {
    case 0xff09:
    case 0xfe20: // Shift-Tab
        return 9;
    case 0xff0d:
    case 0xff8d:
        return 13;
    case 0xff1b:
        return 27;
    case 0xff08:
        return 127;
    case 0xff52:
        return 0xF700;
    case 0xff54:
        return 0xF701;
    case 0xff51:
        return 0xF702;
    case 0xff53:
        return 0xF703;
    case 0xff63:
        return 0xF727;
    case 0xffff:
        return 0xF728;
    case 0xff50:
        return 0xF729;
    case 0xff57:
        return 0xF72B;
    case 0xff55:
        return 0xF72C;
    case 0xff56:
        return 0xF72D;
    default:
        break;
    }
    // Keypad digits and operators give their characters.
    if (keysym >= 0xffb0 && keysym <= 0xffb9)
        return char16_t('0' + (keysym - 0xffb0));
    if (keysym >= 0xffaa && keysym <= 0xffaf)
        return char16_t("*+,-./"[keysym - 0xffaa]);
    return 0;
}

} // namespace platform::mackeycodes
