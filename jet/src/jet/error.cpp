/*
 * Maps each error kind to a short lowercase name for messages, and builds the engine's exception,
 * which carries that kind next to the runtime_error message so callers can branch on the kind
 * instead of parsing text.
 */
#include "jet/error.h"

namespace morvik::jet {

const char* errorKindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Io: return "io";
    case ErrorKind::Empty: return "empty";
    case ErrorKind::NotJetFile: return "not a Jet database";
    case ErrorKind::UnsupportedVersion: return "unsupported version";
    case ErrorKind::PasswordProtected: return "password protected";
    case ErrorKind::Encrypted: return "encrypted";
    case ErrorKind::PasswordRequired: return "password required";
    case ErrorKind::WrongPassword: return "wrong password";
    case ErrorKind::Truncated: return "truncated";
    case ErrorKind::Corrupt: return "corrupt";
    case ErrorKind::NotFound: return "not found";
    case ErrorKind::Unsupported: return "unsupported";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // ErrorKind.
    return "unknown";
}

Error::Error(ErrorKind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind)
{
}

}  // namespace morvik::jet
