// The libFuzzer entry of one fuzz target, chosen when it is built (VT480_FUZZ_ENTRY).

#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>

namespace vt480::fuzz {

void Fail(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

} // namespace vt480::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return vt480::fuzz::VT480_FUZZ_ENTRY(data, size);
}
