#pragma once

#include <cstdint>

// A sleep-prevention activity: the identifier of the idle inhibition that keeps the display awake while
// something is being recorded.
class RKSystemActivity {
public:
    uint32_t assertionId() const { return mAssertionId; }
    void setAssertionId(uint32_t assertionId) { mAssertionId = assertionId; }

private:
    uint32_t mAssertionId = 0;
};
