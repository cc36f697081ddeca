#pragma once

#include "BFAppPromote/BFAppPromote.h"

// The kit's requests: a callback, and an execute of each subclass's own.
class BFPromoteRquestBase : public BFPRequest {
public:
    Callback callback() const override { return mCallback; }
    void setCallback(Callback callback) override { mCallback = std::move(callback); }

protected:
    void reportSuccess() const
    {
        if (mCallback)
            mCallback(QString());
    }
    // The option could not be carried out; the reason is for the person.
    void reportError(const QString &reason) const
    {
        if (mCallback)
            mCallback(reason);
    }

private:
    Callback mCallback;
};
