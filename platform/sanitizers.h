#pragma once
// Whether this build runs under AddressSanitizer: GCC announces it with a macro, clang only
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define VORTELLAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTELLAN_ASAN 1
#endif
#endif
