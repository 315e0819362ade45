#pragma once

#include "RemoteMethods.h"
#include "Users.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace server {

class Database;

// What a user may do with one call, decided inside the call's transaction before the method
// runs. A read-only user's writes are refused; a company argument or a company in a change set
// that is not granted is refused. Rows of companies not granted are invisible: a method that
// takes only a number of such a row answers as for a number that is not stored (and writes
// nothing), so the answer tells nothing about the row.
//
// The rule of each method is its row's effect and company rule (RemoteMethods.h).
class Access {
public:
    // Raises rpc::RpcError(ServerRefusal) for a refused call. Returns the answer to give
    // instead of running the method when it names a row the user cannot see. The arguments'
    // kinds are already checked (MethodArgs).
    static std::optional<QVariant> check(Database& db, const UserAccess& user, const RemoteMethod& method,
                                         const QVariantList& args);
};

} // namespace server
