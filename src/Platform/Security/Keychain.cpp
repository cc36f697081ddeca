// libsecret first: its GLib headers use a name that Qt defines as a macro.
#include <libsecret/secret.h>

#include "Platform/Security/Keychain.h"

namespace platform::keychain {

namespace {

// Storing, lookup and deletion all go through this one schema, so they address the same items by
// the same two attributes.
const SecretSchema *genericSchema()
{
    // Static because callers receive a pointer to it. With no flags set, libsecret matches the
    // schema name too, so changing the name would make items already stored impossible to find.
    static const SecretSchema schema = {"com.brightfold.Ravik.GenericPassword",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Takes over the GError and frees it, so callers must not touch it afterwards. Both pointers may
// be null; without a GError the code is -1. The result is false every time, which lets callers
// return the call directly.
bool fail(GError *gerror, Error *error)
{
    if (error)
        *error = Error::withDescription(kKeychainErrorDomain, gerror ? gerror->code : -1,
                                        gerror ? QString::fromUtf8(gerror->message)
                                               : QStringLiteral("The Secret Service did not answer"));
    if (gerror)
        g_error_free(gerror);
    return false;
}

} // namespace

bool storePassword(const QString &service, const QString &account, const QString &password, Error *error)
{
    GError *gerror = nullptr;
    // Named byte arrays keep the UTF-8 text alive while libsecret uses the raw pointers.
    const QByteArray s = service.toUtf8(), a = account.toUtf8(), p = password.toUtf8();
    const QByteArray label = "Ravik: " + s + " " + a;
    // The attributes are name and value pairs closed by a null pointer. An item with the same
    // service and account is replaced.
    const gboolean stored = secret_password_store_sync(
        genericSchema(), SECRET_COLLECTION_DEFAULT, label.constData(), p.constData(), nullptr, &gerror,
        "service", s.constData(), "account", a.constData(), nullptr);
    return stored ? true : fail(gerror, error);
}

// An empty result means either no such item or a failure; the error is written only for a failure.
std::optional<QString> findPassword(const QString &service, const QString &account, Error *error)
{
    GError *gerror = nullptr;
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    gchar *found = secret_password_lookup_sync(genericSchema(), nullptr, &gerror, "service", s.constData(),
                                               "account", a.constData(), nullptr);
    if (gerror) {
        fail(gerror, error);
        return std::nullopt;
    }
    if (!found)
        return std::nullopt;
    // The text is copied into the QString before libsecret's buffer is released with its own free
    // function.
    const QString password = QString::fromUtf8(found);
    secret_password_free(found);
    return password;
}

bool deletePassword(const QString &service, const QString &account, Error *error)
{
    GError *gerror = nullptr;
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    // The return value is ignored because it is also false when nothing matched. Only a GError
    // counts as failure, so deleting an absent item succeeds.
    secret_password_clear_sync(genericSchema(), nullptr, &gerror, "service", s.constData(), "account",
                               a.constData(), nullptr);
    return gerror ? fail(gerror, error) : true;
}

// Drops libsecret's shared service connection; a later call sets up a new one.
void disconnect()
{
    secret_service_disconnect();
}

} // namespace platform::keychain
