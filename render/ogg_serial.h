// Ogg streams that are the same bytes each time: the encoders' library
// gives every Ogg stream a random serial number, so two renders of one song
// differed in every page. The serial is made from the stream's own pages
// instead, which keeps it apart from other songs' streams when files are
// chained.
#pragma once

#include "core/status.h"
#include "formats/file_io.h"

namespace zk {

// Rewrites the serial number (and so the checksum) of every page of the
// Ogg stream in `file`, which is complete but not committed. A file that is
// not a single well-formed Ogg stream is left as it is.
Status GiveOggStreamItsOwnSerial(AtomicFileWriter& file);

} // namespace zk
