#pragma once
// The tilt sensor. This platform has none: the vector stays (0, 0, -1.0)
// (the device lying flat), and a poll succeeds at most every 20 ms.
#include "HostWin32.h"
#include "SvTypes.h"

class CTiltSensor {
 public:
  // Minimum time between two successful polls: (now - last) * 50 >= 1000.
  static constexpr u32 kPollsPerSecond = 50;

  CTiltSensor() {}
  virtual ~CTiltSensor() {}

  CTiltSensor(const CTiltSensor&) = delete;
  CTiltSensor& operator=(const CTiltSensor&) = delete;

  // True, and the time is stored, when at least 20 ms passed since the last
  // true result (or since the time 0 before the first one).
  virtual bool Poll();
  // The sensor needs no window messages here: always false.
  virtual bool HandleWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // The vector as 16.16 values.
  i32 GetX() const { return m_vector[0]; }
  i32 GetY() const { return m_vector[1]; }
  i32 GetZ() const { return m_vector[2]; }
  u32 GetLastPollTime() const { return m_lastPoll; }

  // The vector packed into the two words of EventId_Tilt: each value masked
  // to 21 bits, p1 = (y << 21) | x, p2 = (z << 10) | (y >> 11).
  void Pack(u32* p1, u32* p2) const;

 private:
  u32 m_lastPoll = 0;
  i32 m_vector[3] = {0, 0, -0x10000};
};
