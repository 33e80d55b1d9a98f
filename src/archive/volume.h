// Moving from one volume of a split archive to the next.
#pragma once

class ArchiveReader;
class DataPipeline;

// True: the archive is open on the next volume, positioned at the
// continuation of the interrupted entry. False: the previous volume is open
// again at its old position.
bool SwitchToNextVolume(ArchiveReader& archive, DataPipeline* pipeline, char command);
