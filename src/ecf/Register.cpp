/*
 * Linear lookups over a register's own vectors; the pointers returned stay valid only while those
 * vectors are neither changed nor destroyed.
 */
#include "Register.h"

namespace ecf {

QVector<const Adjustment*> Register::adjustmentsOf(const QString& tax) const
{
    QVector<const Adjustment*> out;
    for (const Adjustment& a : adjustments) {
        if (a.tax == tax) {
            out.append(&a);
        }
    }
    return out;
}

const StandardCode* Register::standardCode(const QString& tax, const QString& code) const
{
    for (const StandardCode& s : standardCodes) {
        if (s.tax == tax && s.code == code) {
            // The first matching row wins.
            return &s;
        }
    }
    return nullptr;
}

} // namespace ecf
