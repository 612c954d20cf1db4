#pragma once
// The waiting screen of work done in time slices (a song loading, the song
// list downloading, network requests, the start-up loading): a centred
// title, an optional percentage under it, an optional hint text, an
// optional centred image and a progress bar of two sprite presenters whose
// fill is clipped to the progress. The owner feeds the progress and calls
// Finish when the work is done; the next update ends the screen with result
// 1. The back softkey, when the owner gives one, ends it with result 2.
//
// Set-up before Enter: SetResources, SetHintTextId, softkeys, progress,
// layout movie (its extra anchor is the bar's place), surface. Load blocks
// until the bar's sprites are loaded.
//
// UI thread only.
#include "CImageWidget.h"
#include "CStrWChar.h"
#include "CTextWidget.h"
#include "CWidgetScreen.h"

class ICRenderSurface;
class SG_Presenter;

class CProgressScreen : public CWidgetScreen {
 public:
  // The bar's sprites: archetype 5, character 0; the frame plays animation
  // 0, the fill animation 1.
  static constexpr i32 kBarArchetype = 5;
  static constexpr i32 kBarFrameAnimation = 0;
  static constexpr i32 kBarFillAnimation = 1;

  CProgressScreen();
  // Gives back what is still held and deletes the presenters.
  ~CProgressScreen() override;

  // Back plays the back sound and sets result 2; anything else is the
  // widget screen's.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget screen's update; then, once finished, result 1 (unless a
  // result is set already).
  bool Update(u32 elapsedMs) override;
  // The widget screen's paint, then the title (in the middle, or two lines
  // above the bottom with a hint), the percentage a line lower, the hint
  // widget's place, and the bar on the layout movie's bar anchor with the
  // fill clipped to the progress. The base's result.
  bool Paint() override;
  // The widget screen's load; the image and the title text; the hint text;
  // the bar's sprites (loaded to the end) and its two presenters.
  void Load() override;
  // The widget screen's unload; the image and the title text given back,
  // the presenters deleted.
  void Unload() override;
  // The image widget (with an image) and the hint widget (with a hint) on
  // the root container.
  void Build() override;
  // The widget screen's layout; the image centred on the root container.
  void Layout() override;

  // Stored for Load.
  void SetResources(u32 backgroundColour, u32 imageKey, u32 titleTextId);
  void SetHintTextId(u32 textId) { m_hintTextId = textId; }
  void SetProgress(i32 progress) { m_progress = progress; }
  i32 GetProgress() const { return m_progress; }
  void Finish() { m_finish = 1; }
  bool IsFinished() const { return m_finish != 0; }
  // The title becomes a copy of the text (a title resource held is given
  // back); shown from the next paint.
  void SetTitleText(CStrWChar text);
  // A number printed under the title as "n%".
  void ShowPercentage() { m_showPercentage = 1; }
  void SetPercentage(i32 percentage) { m_percentage = percentage; }
  i32 GetPercentage() const { return m_percentage; }
  bool IsPercentageShown() const { return m_showPercentage != 0; }

  const CStrWChar* GetTitleText() const { return m_pTitleText; }
  const CStrWChar& GetHintText() const { return m_hintText; }
  CImageWidget* GetImageWidget() { return &m_imageWidget; }
  CTextWidget* GetHintWidget() { return &m_hintWidget; }
  SG_Presenter* GetBarFrame() const { return m_pBarFrame; }
  SG_Presenter* GetBarFill() const { return m_pBarFill; }

 protected:
  void ReleaseHeld();

  u32 m_backgroundColour;
  u32 m_imageKey;
  u32 m_titleTextId;
  u32 m_hintTextId;
  u8 m_finish;
  i32 m_progress;
  ICRenderSurface* m_pImage;        // held while m_imageHeld
  u32 m_imageHeld;
  const CStrWChar* m_pTitleText;    // a held resource's (m_titleHeld) or m_ownTitle
  u32 m_titleHeld;
  CStrWChar m_hintText;
  CStrWChar m_ownTitle;
  CImageWidget m_imageWidget;
  CTextWidget m_hintWidget;
  SG_Presenter* m_pBarFrame;  // owned
  SG_Presenter* m_pBarFill;   // owned
  u8 m_showPercentage;
  i32 m_percentage;
};
