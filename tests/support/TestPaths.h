#pragma once

#include <cstdlib>

// Where the built programs and the sources are, for tests that start them.
namespace testsupport {
// LALUR_SERVER_BIN in the environment runs another build's server (a benchmark beside an
// earlier version).
inline const char* serverBinary()
{
    const char* other = std::getenv("LALUR_SERVER_BIN");
    return other && *other ? other : LALUR_SERVER_BIN;
}
inline const char* ecfBinary()
{
    return LALUR_ECF_BIN;
}
inline const char* hostBinary()
{
    return LALUR_HOST_BIN;
}
inline const char* modulesDir()
{
    return LALUR_MODULES_DIR;
}
inline const char* sourceDir()
{
    return LALUR_SOURCE_DIR;
}
} // namespace testsupport
