#pragma once
// `keychain_get`, `keychain_set`, `keychain_delete` on the shared secret store.
// They run off the window thread: a locked keyring may wait on an unlock prompt.
#include <memory>

#include "dispatcher.h"
#include "kestro/native/secret_store.h"

namespace kestro::desktop::commands {

void registerKeychainCommands(Dispatcher& dispatcher, std::shared_ptr<native::SecretStore> store);

}  // namespace kestro::desktop::commands
