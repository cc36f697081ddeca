#pragma once

#include "Platform/Foundation/Error.h"

#include <QVariantList>
#include <QVariantMap>

// What a request's delegate is handed when the request ends: at most one field is set.
struct RKRequestCallback {
    QVariantMap successInfo;
    platform::Error error;
    QVariantList errorList;
    QVariantList success_List;
};
