#include "applicationcontext.h"

namespace {
ApplicationContext* g_context = nullptr;
}

ApplicationContext::~ApplicationContext()
{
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
