// SystemEnv: the environment of the system the library is built for (PosixEnv or Win32Env), for
// code that derives from the real one, such as a test environment.
#pragma once

#ifdef _WIN32
#include "platform/win32_env.h"
namespace zol::platform {
using SystemEnv = Win32Env;
}
#else
#include "platform/posix_env.h"
namespace zol::platform {
using SystemEnv = PosixEnv;
}
#endif
