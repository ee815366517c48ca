#pragma once
// The design preview's side of the main window: the preview control's reports go to TPreviewBridge,
// whose zoom report fills the settings bar's zoom field "EdtZoom" (found by name, so the look editor
// that owns the field needs no link back here).
#include <string>

#include "ui/logic/PreviewBridge.h"

class QWidget;
class TShockwaveFlashEx;

class TMainFormPreview : public IPreviewView {
 public:
  // Takes over the control's FlashCall and FSCommand events.
  TMainFormPreview(QWidget& window, TShockwaveFlashEx& preview);

  TPreviewBridge& Bridge() { return bridge_; }
  // The last zoom text given to the field (also when the window has no zoom field yet).
  const std::string& ZoomText() const { return zoomText_; }

  void SetZoomFieldQuietly(const std::string& text) override;

 private:
  QWidget& window_;
  TPreviewBridge bridge_;
  std::string zoomText_;
};
