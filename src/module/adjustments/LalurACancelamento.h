#pragma once

class TfrmLalurA;

// Bound to BeforeCancel of cdsLancParteA: remembers whether an insertion or an edit is being
// cancelled, which cdsLancParteAAfterCancel needs and can no longer see.
void lalurANoteCancel(TfrmLalurA* form);
