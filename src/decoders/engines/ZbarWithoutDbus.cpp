// SPDX-License-Identifier: Apache-2.0
// zbar's image scanner can announce every decoded symbol on the session bus.
// We link zbar's static archive without libdbus (which would load systemd,
// gcrypt and more at every start), switch that announcement off on every
// scanner, and stand in for the few D-Bus calls the archive names, so that
// the decoders can never reach the bus: if zbar ever called one, the process
// would stop here rather than talk to anything.

#include <cstdlib>

#define QUELMORA_NO_DBUS(name)                                                                     \
    extern "C" void name()                                                                         \
    {                                                                                              \
        std::abort();                                                                              \
    }

QUELMORA_NO_DBUS(dbus_bus_get)
QUELMORA_NO_DBUS(dbus_bus_release_name)
QUELMORA_NO_DBUS(dbus_bus_request_name)
QUELMORA_NO_DBUS(dbus_connection_flush)
QUELMORA_NO_DBUS(dbus_connection_send)
QUELMORA_NO_DBUS(dbus_error_free)
QUELMORA_NO_DBUS(dbus_error_init)
QUELMORA_NO_DBUS(dbus_error_is_set)
QUELMORA_NO_DBUS(dbus_message_iter_append_basic)
QUELMORA_NO_DBUS(dbus_message_iter_append_fixed_array)
QUELMORA_NO_DBUS(dbus_message_iter_close_container)
QUELMORA_NO_DBUS(dbus_message_iter_init_append)
QUELMORA_NO_DBUS(dbus_message_iter_open_container)
QUELMORA_NO_DBUS(dbus_message_new_signal)
QUELMORA_NO_DBUS(dbus_message_unref)
