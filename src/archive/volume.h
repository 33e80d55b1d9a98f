// Moving from one volume of a split archive to the next.
#pragma once

class ArchiveReader;

// True: the archive is open on the next volume, positioned at the
// continuation of the interrupted entry (whose header is read), or at the
// first block after the archive header when no entry was interrupted. False:
// the previous volume is open again at its old position.
bool SwitchToNextVolume(ArchiveReader& archive);
