#pragma once

#include <QString>
#include <QVariant>

namespace rpc {
class TNetConnection;
}

// The outcome of one call that may be refused: the result, or the error's code and text.
struct HostileOutcome {
    bool ok = false;
    int code = 0;
    QString message;
    QVariant result;

    // A refusal the user can read: wrong arguments or the server's own refusal, with a text,
    // never an internal failure.
    bool isClearRefusal() const;
    std::string describe() const;

    static HostileOutcome of(rpc::TNetConnection& net, const QString& method, QVariantList args);
};
