// The platform's protected store for the page's secrets, chosen by the build: the Secret Service
// on Linux (libsecret_store.cpp), the credential store on Windows (windows/credential_store.cpp).
#pragma once

#include <memory>

#include "shell/services.hpp"

namespace orvale::shell {

std::unique_ptr<secret_store> make_platform_secret_store();

}  // namespace orvale::shell
