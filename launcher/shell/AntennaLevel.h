#pragma once

namespace launcher::shell {

// The antenna level 0 to 6 that the home screen shows for the modem's
// status report: the received signal strength (dBm) gives the level, and a
// poor Ec/Io (dB) takes up to three steps off it. A strength of exactly 0
// is no measurement; one that is not a number gives 0. Comparisons are
// those of 32-bit floats, as the report carries them.
int AntennaLevel(float signalDbm, float ecIoDb);

}
