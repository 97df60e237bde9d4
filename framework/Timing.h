#pragma once

// The one place every wait of the system goes through. Waits and time-outs are
// given in the milliseconds the system uses; a time scale below 1 (tests set it
// through setScale or the NAVU_TIME_SCALE environment variable) shortens them all.
namespace Timing {

// Current factor, 1.0 unless set; read once from NAVU_TIME_SCALE on first use.
double scale();
void setScale(double factor);

// The scaled length of a wait of `milliseconds`; a positive wait never scales to 0.
int ms(int milliseconds);

// Microsecond variant, for time-outs handed to libraries in µs.
long long us(long long microseconds);

// Time-outs of a link waiting for its peer (an answer, a connection): scaled
// like ms(), but never below the floor a busy machine needs to schedule the
// peer and deliver its bytes, unless the unscaled value itself is shorter.
// The floor is 1000 ms unless set by setLinkFloor or NAVU_LINK_FLOOR_MS.
int linkMs(int milliseconds);
long long linkUs(long long microseconds);
int linkFloor();
void setLinkFloor(int milliseconds);

// Sleeps the calling thread for the scaled length of `milliseconds`.
void sleep(int milliseconds);

} // namespace Timing
