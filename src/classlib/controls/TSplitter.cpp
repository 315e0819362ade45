/*
 * Names the splitter and keeps its children from being dragged down to nothing.
 */
#include "TSplitter.h"

namespace classlib {

TSplitter::TSplitter(QWidget* parent, const QString& name, Qt::Orientation orientation) : QSplitter(orientation, parent)
{
    setObjectName(name);
    setChildrenCollapsible(false);
}

} // namespace classlib
