#pragma once

// Where the built programs and the sources are, for tests that start them.
namespace testsupport {
inline const char* serverBinary()
{
    return LALUR_SERVER_BIN;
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
