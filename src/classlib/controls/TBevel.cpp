/*
 * Maps the three bevel shapes to QFrame shapes, top line to HLine and left line to VLine, and sets
 * the sunken shadow whichever is chosen.
 */
#include "TBevel.h"

namespace classlib {

TBevel::TBevel(QWidget* parent, const QString& name, TBevelShape shape) : QFrame(parent)
{
    setObjectName(name);
    SetShape(shape);
}

void TBevel::SetShape(TBevelShape shape)
{
    switch (shape) {
    case bsBox:
        setFrameShape(QFrame::Box);
        break;
    case bsTopLine:
        setFrameShape(QFrame::HLine);
        break;
    case bsLeftLine:
        setFrameShape(QFrame::VLine);
        break;
    }
    setFrameShadow(QFrame::Sunken);
}

} // namespace classlib
