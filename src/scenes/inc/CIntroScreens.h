#pragma once
// The screens that belong to the intro alone:
//   CIntroScreen     a timed splash: one image on a background colour; it
//                    ends with 1 when its time has run out, or at once on a
//                    key, a tap or a layout change (2 on back)
//   CVexLogoScreen   the maker's logo sliding in with the jingle; accept
//                    jumps to its last half second; ends with 1 after
//                    3250 ms (2 on back)
//
// UI thread only.
#include "CImageWidget.h"
#include "CSoftkeyScreen.h"
#include "CWidgetScreen.h"

class CMedia;
class ICRenderSurface;

constexpr u32 ClassId_CIntroScreen = StringToKey("CIntroScreen");
constexpr u32 ClassId_CVexLogoScreen = StringToKey("CVexLogoScreen");

class CIntroScreen : public CWidgetScreen {
 public:
  // Black, no image, style 0.
  CIntroScreen();
  ~CIntroScreen() override;

  // The background colour (also the screen's), the image (0 = none) and
  // how long the splash stays.
  void SetResources(u32 colour, u32 imageKey, i32 durationMs);

  // A layout change, the widget action, the action key, a touch or a press
  // end the splash with 1; back with 2. All of them are consumed.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The first update starts the clock; the result 1 once the time is up.
  bool Update(u32 elapsedMs) override;
  // The widget screen's, then the image held.
  void Load() override;
  void Unload() override;
  // The widget screen's, then the image widget in the root.
  void Build() override;
  // The widget screen's, then the image centred across; down the screen at
  // the top (style bits 0x16, when there is room), at the bottom (bit 8) or
  // in the middle.
  void Layout() override;

  i32 GetElapsed() const { return m_elapsedMs; }
  CImageWidget* GetImageWidget() { return &m_image; }

 private:
  u32 m_colour;
  u32 m_imageKey;
  i32 m_durationMs;
  i32 m_elapsedMs;  // -1 until the first update
  ICRenderSurface* m_pImage;  // held while m_imageHeld
  u8 m_imageHeld;
  CImageWidget m_image;
};

class CVexLogoScreen : public CSoftkeyScreen {
 public:
  static constexpr u32 kLogoImage = 710;
  static constexpr u32 RES_LOGO_JINGLE = 0x090002C4;
  // When the logo is gone and the screen ends; where accept jumps to.
  static constexpr i32 kEndMs = 3250;
  static constexpr i32 kSkipToMs = 2750;

  CVexLogoScreen();
  ~CVexLogoScreen() override;

  // The softkey screen's, then the jingle (no loop, priority 0).
  i32 Enter() override;
  // The jingle stopped, then the softkey screen's.
  void Exit() override;
  // The softkey screen's with the menu key mappings.
  void Activate() override;
  void Deactivate() override;
  // Back: result 2. The widget action, the action key, a touch or a press:
  // the animation jumps to 2750 ms. All of them are consumed.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The first update starts the clock; at 3250 ms the jingle stops and the
  // result is 1.
  bool Update(u32 elapsedMs) override;
  // The target cleared to the background (black), the logo (see the
  // source for its path and fade), then the widgets.
  bool Paint() override;
  // The softkey screen's, then the logo image and the jingle held.
  void Load() override;
  void Unload() override;
  // The softkey screen's, with a transparent root.
  void Build() override;

  i32 GetElapsed() const { return m_elapsedMs; }
  u32 GetJingleHandle() const { return m_jingleHandle; }

  // Where the logo (w x h) is drawn on a W x H target at t = elapsed - 250
  // ms (t > 0), the part of it shown (from the left) and its opacity
  // (16.16).
  struct Placement {
    i32 x, y, sourceWidth;
    i32 opacity;
  };
  static Placement Place(i32 t, i32 w, i32 h, i32 targetW, i32 targetH);

 private:
  void StopJingle();

  ICRenderSurface* m_pLogo;
  CMedia* m_pJingle;
  u8 m_held;
  i32 m_elapsedMs;  // -1 until the first update
  u32 m_jingleHandle;
};
