#pragma once

// One fuzz target is a function over an arbitrary byte string that checks what must hold for
// every input. The same function runs under libFuzzer in the fuzz build and over the stored
// inputs (the seed corpus and every input that once failed) in the normal test suite.

#include <cstddef>
#include <cstdint>

namespace vt480::fuzz {

using Entry = int (*)(const uint8_t *data, size_t size);

// Reports a broken property: aborts under libFuzzer, fails the running test in the suite.
[[noreturn]] void Fail(const char *file, int line, const char *what);

int DecodeTarget(const uint8_t *data, size_t size);
int NumericTarget(const uint8_t *data, size_t size);
int SettingsTarget(const uint8_t *data, size_t size);
int SimRequestTarget(const uint8_t *data, size_t size);
int ConsoleTarget(const uint8_t *data, size_t size);
int MbapTarget(const uint8_t *data, size_t size);
int NetworkDeviceTarget(const uint8_t *data, size_t size);

} // namespace vt480::fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::vt480::fuzz::Fail(__FILE__, __LINE__, #condition);                                   \
    } while (false)
