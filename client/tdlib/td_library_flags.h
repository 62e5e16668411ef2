#pragma once

#include <dlfcn.h>

// How a TDLib library is opened: never global (the real one carries its own OpenSSL, which
// must not serve others) and deep-bound, so that its OpenSSL calls stay inside it. The
// address sanitizer refuses deep binding; sanitizer builds open it without, and the tests
// that need the real library's own OpenSSL skip there.
#ifdef VESK_SANITIZE
inline constexpr int kTdLibraryOpenFlags = RTLD_NOW | RTLD_LOCAL;
#else
inline constexpr int kTdLibraryOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif
