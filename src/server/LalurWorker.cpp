#include "LalurWorker.h"

#include "Users.h"

namespace server {

bool LalurWorker::loginRequired()
{
    // Only a yes is kept: users added a moment ago are seen at the next call.
    if (!m_required || !m_checked.isValid() || m_checked.elapsed() > 1000) {
        m_required = Users::any(db);
        m_checked.start();
    }
    return m_required;
}

} // namespace server
