/*
 * Keeps one registered context in a file-local pointer: setInstance replaces it without deleting
 * the old one, and a context clears it when destroyed only if it is the one registered.
 */
#include "applicationcontext.h"

#include <QObject>

namespace {
ApplicationContext* g_context = nullptr;
}

ApplicationContext::~ApplicationContext()
{
    // Destroying a context that is not registered leaves the registered one in place.
    if (g_context == this)
        g_context = nullptr;
}

ApplicationContext* ApplicationContext::instance()
{
    return g_context;
}

void ApplicationContext::setInstance(ApplicationContext* context)
{
    g_context = context;
}

QObject* ApplicationContext::applicationObject()
{
    // Gives nullptr when the concrete class does not derive from QObject.
    return dynamic_cast<QObject*>(this);
}
