#pragma once

#include "EcdRecords.h"
#include "EcdSink.h"

#include <QIODevice>

namespace ecd {

// Reads an ECD like EcdReader, but in a thread of its own: the records reach the sink, in the
// file's order, on the calling thread (where the database connection lives), so reading the
// next records overlaps storing the last ones. At most a few thousand records wait between
// the two. A refusal of the file (EcdError) is raised after the records before it were handed
// out, so the first fault in the file's order is the one reported; a failure of the sink stops
// the reading.
class PipelinedReader {
public:
    PipelinedReader(QIODevice& device, EcdSink& sink) : m_device(device), m_sink(sink) {}
    Tally read();

private:
    QIODevice& m_device;
    EcdSink& m_sink;
};

} // namespace ecd
