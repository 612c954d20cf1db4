#pragma once
// The base of every screen of the scene tree: a node that owns a widget tree
// (a root container filling the screen) and a softkey widget showing the two
// softkey labels (an image or a text each, from archive resources) along the
// screen edge where the device has its softkeys. It turns the widget tree's
// action and back events into the node's result (1 confirmed, 2 backed out;
// the first result stays until the parent clears it), and fills the shared
// paint context before it paints.
//
// Protocol: SetSoftkeys before the screen is entered; Enter loads, builds
// and lays out; Activate shows the softkeys and installs the softkey key
// mappings, Deactivate hides them and removes the mappings; Exit unloads.
//
// UI thread only.
#include "CContainerWidget.h"
#include "CNode.h"
#include "CSoftkeyWidget.h"

class CStrWChar;
class ICRenderSurface;

// The root container's colours.
constexpr u32 kScreenBackground = 0xFF000000;
constexpr u32 kScreenForeground = 0xFFFFFFFF;
constexpr u32 kScreenFocus = 0xFF00A7C7;

class CSoftkeyScreen : public CNode {
 public:
  // The order key that puts the softkey widget over every other child.
  static constexpr i32 kSoftkeyOrder = 0x7FFFFFFF;

  CSoftkeyScreen();
  // Gives back what is still held.
  ~CSoftkeyScreen() override;

  // Load, Build, Layout; 0.
  i32 Enter() override;
  // Unload.
  void Exit() override;
  // The softkey widget is shown and the softkey key mappings installed.
  void Activate() override;
  // The softkey widget is hidden and the softkey key mappings removed.
  void Deactivate() override;
  // Layout change: Layout (true). Widget action: result 1, back: result 2
  // (true); widget changed: false. Anything else goes to the widget tree.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override;
  // The widget tree's update.
  bool Update(u32 elapsedMs) override;
  // The widget tree, inside BeginPaint / EndPaint while the paint brackets
  // are on.
  bool Paint() override;
  // The paint context takes the node's own surface (and whether it is in
  // mode 3).
  void SetupPaintContext() override;

  // Gets the label resource of each softkey that is set (as an image or a
  // text by its flag).
  virtual void Load();
  // Gives the label resources back.
  virtual void Unload();
  // Sets up the root (colours, opaque, focusable, selectable) and, on a
  // device with softkeys and with a softkey set, the softkey widget's
  // labels; the softkey widget goes on top of the root either way.
  virtual void Build();
  // The root fills the screen; the softkey widget becomes a strip along the
  // edge of the device's softkeys, as thick as its labels.
  virtual void Layout();

  // Stored for Load (call before the screen is entered). A key is the
  // resource id of the label; 0 = no softkey.
  void SetSoftkeys(u32 actionKey, u32 backKey, bool actionIsImage, bool backIsImage);
  // Applies at once: a side whose key changed gives its old label back, gets
  // the new one and shows it; unchanged keys only take the new flags.
  void ChangeSoftkeys(u32 actionKey, u32 backKey, bool actionIsImage, bool backIsImage);

  CContainerWidget* GetRoot() { return &m_root; }
  CSoftkeyWidget* GetSoftkeyWidget() { return &m_softkeys; }
  void SetPaintBrackets(bool on) { m_paintBrackets = on ? 1 : 0; }

 protected:
  // One softkey's label resource.
  struct Label {
    u32 key = 0;
    u8 isImage = 1;
    u32 held = 0;  // the id a reference is held on, 0 = none
    const CStrWChar* text = nullptr;
    ICRenderSurface* image = nullptr;
  };
  static void LoadLabel(Label* label);
  static void ReleaseLabel(Label* label);
  // The label on the softkey widget: its image, else its text in font 0.
  void ShowLabels();

  Label m_action;
  Label m_back;
  CContainerWidget m_root;
  CSoftkeyWidget m_softkeys;
  u8 m_paintBrackets;
};
