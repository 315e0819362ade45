#include "LalurWorker.h"

#include "Users.h"

namespace server {

bool LalurWorker::loginRequired()
{
    if (!m_checked.isValid() || m_checked.elapsed() > 1000) {
        m_required = Users::any(db);
        m_checked.start();
    }
    return m_required;
}

} // namespace server
