// SPDX-License-Identifier: Apache-2.0
#include "GtkBridgeOff.h"

namespace
{
const char* const Variable = "NO_AT_BRIDGE";
}

// The old presence and value are read before the overwrite below, so the destructor can put back
// either state.
GtkBridgeOff::GtkBridgeOff()
    : m_wasSet(qEnvironmentVariableIsSet(Variable)), m_was(qgetenv(Variable))
{
    qputenv(Variable, "1");
}

GtkBridgeOff::~GtkBridgeOff()
{
    if (m_wasSet)
        qputenv(Variable, m_was);
    else
        qunsetenv(Variable);
}
