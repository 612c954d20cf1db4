#pragma once
// A timed vibration. The platform binding completes it (the device calls);
// the player removes it once its state is 4, which its Update sets once the
// elapsed time exceeds the duration.
#include "CMediaObject.h"

class CVibration : public CMediaObject {
 public:
  CVibration();
  ~CVibration() override;

  void SetDuration(u32 ms) { m_duration = ms; }
  u32 GetDuration() const { return m_duration; }
  u32 GetElapsed() const { return m_elapsed; }

 protected:
  u32 m_duration;
  u32 m_elapsed;
};
