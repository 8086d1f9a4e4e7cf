#pragma once
// Whether this test binary runs under AddressSanitizer (g++ defines the first macro, clang answers
// the feature test): the tests that play or build many seeds play fewer there.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
