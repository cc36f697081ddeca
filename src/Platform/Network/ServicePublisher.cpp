/*
 * Makes the publishers and browsers: each create() asks the factory installed for its class and
 * falls back to the Avahi one when none is set.
 */
#include "Platform/Network/ServicePublisher.h"

#include "Platform/Network/AvahiServiceBrowser.h"
#include "Platform/Network/AvahiServicePublisher.h"
#include "Platform/Network/ServiceBrowser.h"

namespace platform {

namespace {

// A function-local static, so it is ready even when setFactory() runs during another file's static
// initialisation. Setting an empty factory brings the Avahi class back.
ServicePublisher::Factory &installedFactory()
{
    static ServicePublisher::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ServicePublisher> ServicePublisher::create()
{
    if (const Factory &factory = installedFactory())
        return factory();
    return std::make_unique<AvahiServicePublisher>();
}

void ServicePublisher::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

namespace {

ServiceBrowser::Factory &installedBrowserFactory()
{
    static ServiceBrowser::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<ServiceBrowser> ServiceBrowser::create()
{
    if (const Factory &factory = installedBrowserFactory())
        return factory();
    return std::make_unique<AvahiServiceBrowser>();
}

void ServiceBrowser::setFactory(Factory factory)
{
    installedBrowserFactory() = std::move(factory);
}

} // namespace platform
