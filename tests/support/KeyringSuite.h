#pragma once

#include "Platform/Security/Keychain.h"
#include "support/KeyringDaemon.h"

#include <gtest/gtest.h>

namespace testsupport {

// The base of a suite whose cases use the desktop's keyring: one keyring for the whole suite (the keyring
// library keeps its connection to the first bus it meets), dropped with the library's connection at the end.
class KeyringSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sKeyring = new SuiteKeyring; }
    static void TearDownTestSuite()
    {
        platform::keychain::disconnect();
        delete sKeyring;
        sKeyring = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sKeyring && sKeyring->started); }

    inline static SuiteKeyring *sKeyring = nullptr;
};

} // namespace testsupport
